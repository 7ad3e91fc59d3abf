// SEQNCR: the sequencer that plays trees of elements (bitmaps, 3D models and
// meshes, sounds, videos, cameras, tweekers) through the renderers. The game
// posts commands; each frame executes them, advances the tree and has every
// registered renderer draw it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "TrevLib/L_Math.h"
#include "TrevLib/L_Queue.h"
#include "TrevLib/L_Types.h"
#include "platform/sync.h"
#include "platform/types.h"

struct LE_SOUND_WaveRecord;

// Element types, the same numbers as the sequence chunk ids.
enum : std::uint8_t {
  LE_SEQNCR_TYPE_GROUPING = 1,
  LE_SEQNCR_TYPE_INDIRECT = 2,
  LE_SEQNCR_TYPE_2DBITMAP = 3,
  LE_SEQNCR_TYPE_3DMODEL = 4,
  LE_SEQNCR_TYPE_SOUND = 5,
  LE_SEQNCR_TYPE_VIDEO = 6,
  LE_SEQNCR_TYPE_CAMERA = 7,
  LE_SEQNCR_TYPE_PRELOADER = 8,
  LE_SEQNCR_TYPE_3DMESH = 9,
  LE_SEQNCR_TYPE_TWEEKER = 10,
};

// End modes.
enum : std::int32_t {
  LE_SEQNCR_END_DISCARD = 0,
  LE_SEQNCR_END_REMOVE = 1,
  LE_SEQNCR_END_HOLD = 2,
  LE_SEQNCR_END_LOOP = 3,
};

// Element flags.
constexpr std::uint32_t LE_SEQNCR_FLAG_PARENT_CLOCK = 0x0001;
constexpr std::uint32_t LE_SEQNCR_FLAG_DATA_BIT = 0x0002;
constexpr std::uint32_t LE_SEQNCR_FLAG_ONLY_VISIBLE = 0x0004;
constexpr std::uint32_t LE_SEQNCR_FLAG_PAUSED = 0x0008;
constexpr std::uint32_t LE_SEQNCR_FLAG_EVERY_TICK = 0x0010;
constexpr std::uint32_t LE_SEQNCR_FLAG_CHANGED = 0x0020;
constexpr std::uint32_t LE_SEQNCR_FLAG_MOVED = 0x0040;
constexpr std::uint32_t LE_SEQNCR_FLAG_FORCED = 0x0080;
constexpr std::uint32_t LE_SEQNCR_FLAG_HAS_TWEEKERS = 0x0100;
constexpr std::uint32_t LE_SEQNCR_FLAG_ABSOLUTE_IDS = 0x0200;
constexpr std::uint32_t LE_SEQNCR_FLAG_UNLOCK = 0x0400;
constexpr std::uint32_t LE_SEQNCR_FLAG_RELEASE_MASK = 0x1800;
constexpr std::uint32_t LE_SEQNCR_FLAG_OUTLINE = 0x2000;
constexpr int LE_SEQNCR_RELEASE_SHIFT = 11;
// Release mode of a started element: its items are unloaded when it is removed.
constexpr int LE_SEQNCR_RELEASE_UNLOAD = 1;

// Callback events.
enum : int {
  LE_SEQNCR_EVENT_STARTED = 0,
  LE_SEQNCR_EVENT_TICK = 1,
  LE_SEQNCR_EVENT_ENDED = 2,
  LE_SEQNCR_EVENT_REMOVED = 3,
};

constexpr std::int32_t LE_SEQNCR_NEVER = 1234567890;                                // end time of what never ends
constexpr std::int32_t LE_SEQNCR_NOT_YET = static_cast<std::int32_t>(0x80000000u);  // never updated
constexpr int LE_SEQNCR_NOTIFY_SLOTS = 10;

struct LE_SEQNCR_ElementRecord;
using LE_SEQNCR_CallbackFunction = void (*)(LE_SEQNCR_ElementRecord* element, int event);

struct LE_SEQNCR_Position2DRecord {
  plat::Rect bounds;  // layout units, relative to the element's origin
  std::int32_t extra_transform_present = 0;
  std::int32_t local_matrix_present = 0;
  LE_MATH_Matrix2D extra_transform;
  LE_MATH_Matrix2D local_matrix;
  LE_MATH_Matrix2D world_matrix;
  std::int32_t reserved = 0;
};

struct LE_SEQNCR_Position3DRecord {
  LE_MATH_Vector3D bounds[8];
  LE_DATA_DataId further_ids[2];
  std::int32_t extra_transform_present = 0;
  std::int32_t local_matrix_present = 0;
  std::uint16_t key_frame_a = 0;
  std::uint16_t key_frame_b = 0;
  float key_blend = 0.0f;
  LE_MATH_Matrix3D extra_transform;
  LE_MATH_Matrix3D local_matrix;
  LE_MATH_Matrix3D world_matrix;
};

// The type record of a tweeker.
struct LE_SEQNCR_TweekerRecord {
  float last_factor = -12345.0f;
  std::int32_t key_a_offset = 0;  // of the first key's data in the element's item; 0 = none
  std::int32_t key_b_offset = 0;
};

// The type record of a 3D camera.
struct LE_SEQNCR_Camera3DRecord {
  float near_plane = 1.0f;
  float far_plane = 5000.0f;
};

struct LE_SEQNCR_ElementRecord {
  LE_SEQNCR_ElementRecord* first_child;  // ascending label order
  LE_SEQNCR_ElementRecord* next_sibling;
  LE_SEQNCR_ElementRecord* parent;  // null only for the root
  std::int32_t time;                // negative: not yet begun
  std::int32_t end_time;            // LE_SEQNCR_NEVER: never
  std::int32_t last_parent_time;    // LE_SEQNCR_NOT_YET: never updated
  std::int32_t start_offset;
  LE_DATA_DataId data_id;
  std::int32_t chunk_offset;  // 0: the element is its item (a started sequence)
  LE_DATA_DataId child_source;
  std::int32_t next_child_offset;
  LE_DATA_DataId content_data_id;
  // Sound and video: volume (byte 0), pan (byte 1, signed), frequency (bytes
  // 2-3); cameras: a float; tweekers: the tweeker mode.
  std::uint32_t settings;
  std::int32_t tweeker_target;
  LE_SEQNCR_CallbackFunction callback;
  std::uintptr_t user_value;
  void* position_record;  // by dimension: Position2DRecord or Position3DRecord
  void* type_record;
  void* renderer_data[5];
  std::uint8_t renderer_mask;
  std::uint8_t frame_step;
  std::int32_t end_mode;
  std::uint8_t dimension;
  std::uint8_t visible_mask;
  std::uint16_t label;
  std::uint8_t notify_code;
  std::uint8_t type;
  std::uint32_t flags;
};

// Settings word fields.
std::uint8_t LE_SEQNCR_GetVolume(const LE_SEQNCR_ElementRecord* e);
std::int8_t LE_SEQNCR_GetPan(const LE_SEQNCR_ElementRecord* e);
std::uint16_t LE_SEQNCR_GetFrequency(const LE_SEQNCR_ElementRecord* e);
void LE_SEQNCR_SetVolumeField(LE_SEQNCR_ElementRecord* e, std::uint8_t volume);
void LE_SEQNCR_SetPanField(LE_SEQNCR_ElementRecord* e, std::int8_t pan);
void LE_SEQNCR_SetFrequencyField(LE_SEQNCR_ElementRecord* e, std::uint16_t frequency);
float LE_SEQNCR_GetSettingsFloat(const LE_SEQNCR_ElementRecord* e);
void LE_SEQNCR_SetSettingsFloat(LE_SEQNCR_ElementRecord* e, float value);
LE_SEQNCR_Position2DRecord* LE_SEQNCR_Position2D(const LE_SEQNCR_ElementRecord* e);
LE_SEQNCR_Position3DRecord* LE_SEQNCR_Position3D(const LE_SEQNCR_ElementRecord* e);

// Command codes.
enum : std::uint8_t {
  LE_SEQNCR_CMD_START = 0,
  LE_SEQNCR_CMD_STOP = 1,
  LE_SEQNCR_CMD_STOP_ALL = 2,
  LE_SEQNCR_CMD_MOVE = 3,
  LE_SEQNCR_CMD_DISCARD_DELAYED = 4,
  LE_SEQNCR_CMD_PAUSE = 5,
  LE_SEQNCR_CMD_SEEK = 6,
  LE_SEQNCR_CMD_END_MODE = 7,
  LE_SEQNCR_CMD_DEFAULT_RENDERERS = 8,
  LE_SEQNCR_CMD_INVALIDATE = 9,
  LE_SEQNCR_CMD_REDRAW = 10,
  LE_SEQNCR_CMD_VOLUME = 11,
  LE_SEQNCR_CMD_PAN = 12,
  LE_SEQNCR_CMD_PITCH = 13,
  LE_SEQNCR_CMD_VIDEO_STATE_A = 14,
  LE_SEQNCR_CMD_VIDEO_STATE_B = 15,
  LE_SEQNCR_CMD_VIDEO_STATE_C = 16,
  LE_SEQNCR_CMD_VIDEO_NOOP_17 = 17,
  LE_SEQNCR_CMD_VIDEO_NOOP_18 = 18,
  LE_SEQNCR_CMD_VIDEO_NOOP_19 = 19,
  LE_SEQNCR_CMD_VIEWPORT = 20,
  LE_SEQNCR_CMD_CAMERA = 21,
};

// Command flags (field e).
constexpr std::uint32_t LE_SEQNCR_CMDF_VALUE_MASK = 0x000000FF;
constexpr std::uint32_t LE_SEQNCR_CMDF_CANCEL_STARTS = 1u << 8;
constexpr std::uint32_t LE_SEQNCR_CMDF_CANCEL_WAITING = 1u << 9;
constexpr std::uint32_t LE_SEQNCR_CMDF_END_AFTER_NOW = 1u << 10;
constexpr std::uint32_t LE_SEQNCR_CMDF_DEEP = 1u << 11;
constexpr std::uint32_t LE_SEQNCR_CMDF_DEEP_AFTER = 1u << 12;
constexpr std::uint32_t LE_SEQNCR_CMDF_CANCELLED = 1u << 13;
constexpr std::uint32_t LE_SEQNCR_CMDF_EVERY_TICK = 1u << 16;
constexpr std::uint32_t LE_SEQNCR_CMDF_ABSOLUTE_IDS = 1u << 17;
constexpr std::uint32_t LE_SEQNCR_CMDF_LOCK = 1u << 20;
constexpr std::uint32_t LE_SEQNCR_CMDF_NO_ORIGIN = 1u << 21;
constexpr int LE_SEQNCR_CMDF_END_MODE_SHIFT = 14;
constexpr int LE_SEQNCR_CMDF_RELEASE_SHIFT = 18;
constexpr int LE_SEQNCR_CMDF_CLOCK_SHIFT = 22;

constexpr int LE_SEQNCR_COMMAND_QUEUE_SIZE = 500;
constexpr int LE_SEQNCR_ELEMENT_POOL_SIZE = 550;
constexpr int LE_SEQNCR_2D_POOL_SIZE = 400;
constexpr int LE_SEQNCR_3D_POOL_SIZE = 150;
constexpr int LE_SEQNCR_DELAYED_POOL_SIZE = 50;
constexpr int LE_SEQNCR_PRELOAD_LIMIT = 5000;

// The record of a start command; a local matrix of the start's dimension may
// follow in `matrix`.
struct LE_SEQNCR_StartOptionsRecord {
  std::int32_t start_time_offset = 0;
  LE_DATA_DataId parent_data_id = LED_EI;
  std::uint16_t parent_label = 0;
  LE_SEQNCR_CallbackFunction callback = nullptr;
  std::uintptr_t user_value = 0;
  std::uint8_t renderer_mask = 0;  // 0: the default mask
  std::uint8_t frame_step = 0;     // 0: from the data
  float matrix[16] = {};
};
constexpr std::size_t LE_SEQNCR_START_OPTIONS_SIZE = offsetof(LE_SEQNCR_StartOptionsRecord, matrix);
constexpr std::size_t LE_SEQNCR_START_OPTIONS_2D_SIZE = LE_SEQNCR_START_OPTIONS_SIZE + sizeof(LE_MATH_Matrix2D);
constexpr std::size_t LE_SEQNCR_START_OPTIONS_3D_SIZE = LE_SEQNCR_START_OPTIONS_SIZE + sizeof(LE_MATH_Matrix3D);

struct LE_SEQNCR_RectCommandRecord {
  plat::Rect rect;
  std::uint8_t renderer = 0;  // invalidate: a renderer mask; viewport: a renderer number
};

struct LE_SEQNCR_CameraCommandRecord {
  std::uint8_t renderer = 0;
  std::uint8_t mode = 0;
  LE_MATH_Vector3D eye{}, target{}, up{};
  std::uint32_t values[3] = {};
};

struct LE_SEQNCR_DelayedCommandRecord {
  LE_SEQNCR_DelayedCommandRecord* previous;
  LE_SEQNCR_DelayedCommandRecord* next;
  LE_QUEUE_MessageRecord command;
};

// Module state.
extern LE_SEQNCR_ElementRecord* seqncr_root;
extern std::uint32_t seqncr_clock;
extern LE_SEQNCR_ElementRecord* seqncr_notify_elements[LE_SEQNCR_NOTIFY_SLOTS];
extern LE_QUEUE_QueueRecord seqncr_command_queue;
extern int seqncr_hold_count;
extern int seqncr_pause;
extern int& seqncr_paused;  // the same word
extern std::uint8_t seqncr_speed;
extern std::uint32_t seqncr_last_engine_clock;
extern std::uint8_t seqncr_default_renderers;
extern plat::CriticalSection* seqncr_tree_lock;
extern plat::CriticalSection* seqncr_preload_lock;
extern plat::CriticalSection* seqncr_release_lock;
extern LE_SEQNCR_DelayedCommandRecord* seqncr_waiting_head;
extern LE_SEQNCR_DelayedCommandRecord* seqncr_ready_head;
// The start defaults (LE_SEQNCR_SetStartDefaults).
extern int seqncr_default_preload;
extern int seqncr_default_lock;
extern int seqncr_default_release;

// Start-up and shut-down.
void LI_SEQNCR_InitSystem();
void LI_SEQNCR_RemoveSystem();

// Frame and clock.
void LE_SEQNCR_RunFrame(int ticks);
// Advances the sequencer from the engine clock and draws the frame.
void LE_SEQNCR_UpdateClock();
void LE_SEQNCR_SetPause(int pause);
int LE_SEQNCR_HoldCommands();
int LE_SEQNCR_ReleaseCommands();

// Posting operations: non-zero when the command was queued.
int LE_SEQNCR_StartFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                        int end_after_now, int deep_after, LE_DATA_DataId parent_id, std::uint16_t parent_label,
                        int deep_parent, int matrix_dimension, const void* matrix, std::int32_t start_time_offset,
                        std::uint8_t notify_code, int every_tick, std::uint8_t frame_step, int absolute_ids,
                        int end_mode, std::uint8_t renderer_mask, LE_SEQNCR_CallbackFunction callback,
                        std::uintptr_t user_value, int preload, int release_mode, int lock, int clock_mode);
int LE_SEQNCR_Start(LE_DATA_DataId data_id, std::uint16_t label);
// As LE_SEQNCR_Start, with its own release mode in place of the default one.
int LE_SEQNCR_StartReleased(LE_DATA_DataId data_id, std::uint16_t label, int release_mode);
int LE_SEQNCR_StartXY(LE_DATA_DataId data_id, std::uint16_t label, int x, int y);
int LE_SEQNCR_StartXYClockMode(LE_DATA_DataId data_id, std::uint16_t label, int x, int y, int clock_mode);
// As LE_SEQNCR_StartXYFull with nothing to follow, with its own release mode
// in place of the default one (below 0: the default one).
int LE_SEQNCR_StartXYReleased(LE_DATA_DataId data_id, std::uint16_t label, int x, int y, std::uint8_t renderer_mask,
                              int clock_mode, int release_mode);
int LE_SEQNCR_StartXYAfter(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                           std::uint16_t after_label, int end_after_now, int x, int y, std::uint8_t renderer_mask);
int LE_SEQNCR_StartXYFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                          std::uint16_t after_label, int end_after_now, int x, int y, std::uint8_t renderer_mask,
                          int clock_mode);
int LE_SEQNCR_StartXYScaleRotate(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                                 std::uint16_t after_label, int end_after_now, int x, int y, float scale, float angle);
int LE_SEQNCR_StartXYScaleRotateMask(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                                     std::uint16_t after_label, int end_after_now, int x, int y, float scale,
                                     float angle, std::uint8_t renderer_mask);
int LE_SEQNCR_Start3D(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z);
int LE_SEQNCR_Start3DClockMode(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z,
                               int clock_mode);
// As LE_SEQNCR_Start3DClockMode, with its own release mode in place of the
// default one (below 0: the default one).
int LE_SEQNCR_Start3DReleased(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z,
                              int clock_mode, int release_mode);
int LE_SEQNCR_StopFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                       int end_after_now, int deep_after, int cancel_starts, int cancel_waiting, int deep);
int LE_SEQNCR_Stop(LE_DATA_DataId data_id, std::uint16_t label);
int LE_SEQNCR_StopAllFull(std::uint8_t renderer_mask, std::uint16_t lowest_label, LE_DATA_DataId after_id,
                          std::uint16_t after_label, int end_after_now, int deep_after, int cancel_starts,
                          int cancel_waiting, int deep);
int LE_SEQNCR_StopAll(std::uint8_t renderer_mask, std::uint16_t lowest_label);
int LE_SEQNCR_MoveFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id, std::uint16_t after_label,
                       int end_after_now, int deep_after, int deep, int matrix_dimension, const void* matrix);
int LE_SEQNCR_MoveXYFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                         std::uint16_t after_label, int end_after_now, int x, int y);
int LE_SEQNCR_MoveXY(LE_DATA_DataId data_id, std::uint16_t label, int x, int y);
int LE_SEQNCR_Move3D(LE_DATA_DataId data_id, std::uint16_t label, float yaw, float scale, float x, float z);
int LE_SEQNCR_SetEndModeFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                             std::uint16_t after_label, int end_after_now, int deep_after, int deep, int end_mode);
int LE_SEQNCR_SetEndMode(LE_DATA_DataId data_id, std::uint16_t label, int end_mode);
int LE_SEQNCR_SetDefaultRenderers(std::uint8_t renderer_mask);
int LE_SEQNCR_InvalidateRectFull(const plat::Rect* window_rect, LE_DATA_DataId after_id, std::uint16_t after_label,
                                 int end_after_now, int deep_after, std::uint8_t renderer_mask);
int LE_SEQNCR_InvalidateRect(const plat::Rect* window_rect);
int LE_SEQNCR_RedrawFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                         std::uint16_t after_label, int end_after_now, int deep_after, int deep);
int LE_SEQNCR_Redraw(LE_DATA_DataId data_id, std::uint16_t label);
int LE_SEQNCR_SetVolumeFull(LE_DATA_DataId data_id, std::uint16_t label, LE_DATA_DataId after_id,
                            std::uint16_t after_label, int end_after_now, int deep_after, int deep,
                            std::uint8_t volume);
int LE_SEQNCR_SetVolume(LE_DATA_DataId data_id, std::uint16_t label, std::uint8_t volume);
int LE_SEQNCR_SetViewportFull(const plat::Rect* rect, LE_DATA_DataId after_id, std::uint16_t after_label,
                              int end_after_now, int deep_after, std::uint8_t renderer_number);
int LE_SEQNCR_SetViewport(const plat::Rect* rect, std::uint8_t renderer_number);
int LE_SEQNCR_SetCameraFull(std::uint8_t mode, const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D* target,
                            const LE_MATH_Vector3D* up, std::uint32_t value1, std::uint32_t value2,
                            std::uint32_t value3, LE_DATA_DataId after_id, std::uint16_t after_label, int end_after_now,
                            int deep_after, std::uint8_t renderer_number);
int LE_SEQNCR_SetCamera(const LE_MATH_Vector3D* eye, const LE_MATH_Vector3D* target, const LE_MATH_Vector3D* up,
                        std::uint32_t value1, std::uint32_t value2, std::uint32_t value3, std::uint8_t renderer_number);
int LE_SEQNCR_SetStartDefaults(int preload, int release_mode, int lock);

// Queries.
int LE_SEQNCR_IsFinished(LE_DATA_DataId data_id, std::uint16_t label, int deep);
int LE_SEQNCR_GetElementInfo(LE_DATA_DataId data_id, std::uint16_t label, int deep, LE_SEQNCR_ElementRecord* element,
                             LE_SEQNCR_Position2DRecord* position_2d, LE_SEQNCR_Position3DRecord* position_3d,
                             void* video_record, LE_SOUND_WaveRecord* wave_record);
int LE_SEQNCR_GetMeshMatrix(LE_DATA_DataId data_id, std::uint16_t label, LE_MATH_Matrix3D* out);

// Preloading and releasing the items of a sequence.
int LE_SEQNCR_PreloadSequence(LE_DATA_DataId data_id, int lock);
int LE_SEQNCR_ReleaseSequenceData(LE_DATA_DataId data_id, int unlock, int mode);
// Removes every top-level element drawn by the renderers of the mask.
void LE_SEQNCR_DetachRenderer(std::uint8_t renderer_mask);

// Plays a video file (of a layout the AVI player reads) on the whole screen,
// centred, at twice its size when asked and it fits; blocks until its last
// frame (1), or until a key or left-button press on the main window, which
// it takes from the queue (0). 0 when it cannot play.
int LE_SEQNCR_PlayBinkVideo(const char* file_name, int double_size);
// A chunky item (group 16) of one video chunk that plays the file.
LE_DATA_DataId LE_SEQNCR_CreateAVISequence(const char* file_name, int opaque, int alpha, const plat::Rect* rect,
                                           int setting_b, int pictures, int audio_sync, int direct_drawing,
                                           int double_size, int decoder_a, int decoder_b, int decoder_c);

// Mouse pointer.
int LE_SEQNCR_InitMousePointer(std::uint8_t renderer_mask, std::uint16_t label);
int LI_SEQNCR_StartMousePointer();
void LI_SEQNCR_MousePointerCallback(LE_SEQNCR_ElementRecord* element, int event);
void LE_SEQNCR_RemoveMousePointer();
int LE_SEQNCR_SetMousePointerImageXY(LE_DATA_DataId data_id, std::uint16_t label, int x, int y, int restart_group);
int LE_SEQNCR_SetMousePointerImage(LE_DATA_DataId data_id);
extern LE_DATA_DataId seqncr_pointer_item;
extern std::uint16_t seqncr_pointer_label;
extern std::uint8_t seqncr_pointer_renderers;
extern int seqncr_pointer_started;
// The 21 bytes of the pointer group's sequence.
extern const std::uint8_t seqncr_pointer_sequence[21];

// The element tree (under the tree lock).
void LI_SEQNCR_ResetPools();
LE_SEQNCR_ElementRecord* LI_SEQNCR_AllocElement();
void LI_SEQNCR_FreeElement(LE_SEQNCR_ElementRecord* element);
LE_SEQNCR_Position2DRecord* LI_SEQNCR_Alloc2DPosition();
LE_SEQNCR_Position3DRecord* LI_SEQNCR_Alloc3DPosition();
void LI_SEQNCR_Free2DPosition(LE_SEQNCR_Position2DRecord* record);
void LI_SEQNCR_Free3DPosition(LE_SEQNCR_Position3DRecord* record);
// Free records left in the pools (for tests).
int LI_SEQNCR_FreeElementCount();
int LI_SEQNCR_Free2DPositionCount();
int LI_SEQNCR_Free3DPositionCount();
int LI_SEQNCR_FreeDelayedCount();
void LI_SEQNCR_LinkElement(LE_SEQNCR_ElementRecord* element, LE_SEQNCR_ElementRecord* parent);
void LI_SEQNCR_UnlinkElement(LE_SEQNCR_ElementRecord* element);
void LI_SEQNCR_MarkAncestorsChanged(LE_SEQNCR_ElementRecord* element);
void LI_SEQNCR_MarkMoved(LE_SEQNCR_ElementRecord* element);
void LI_SEQNCR_SetElementMatrix(LE_SEQNCR_ElementRecord* element, const void* matrix, std::size_t length);
LE_SEQNCR_ElementRecord* LI_SEQNCR_FindElement(LE_DATA_DataId data_id, std::uint16_t label, int deep,
                                               LE_SEQNCR_ElementRecord* after);
int LI_SEQNCR_UpdateElement(LE_SEQNCR_ElementRecord* element);
void LI_SEQNCR_SeekElement(LE_SEQNCR_ElementRecord* element, std::int32_t time);
void LI_SEQNCR_ComposeMatrix(LE_SEQNCR_ElementRecord* element);
void LI_SEQNCR_ApplyTweeker(LE_SEQNCR_ElementRecord* tweeker);
void LI_SEQNCR_KillElement(LE_SEQNCR_ElementRecord* element);
void LI_SEQNCR_KillChildren(LE_SEQNCR_ElementRecord* element);
int LI_SEQNCR_InstantiateChildren(LE_SEQNCR_ElementRecord* element, std::int32_t previous_time);
// Makes an element from a data item (a chunk inside it for a chunky item),
// for a start command (or none) below a parent; null when nothing is made.
LE_SEQNCR_ElementRecord* LI_SEQNCR_InstantiateSequence(LE_DATA_DataId data_id, std::int32_t chunk_offset,
                                                       const LE_QUEUE_MessageRecord* command,
                                                       LE_SEQNCR_ElementRecord* parent);
// The generic part of creation once the element is filled from its data:
// renderers, linking, notices, callback. Null (the element abandoned) when a
// renderer refuses it.
LE_SEQNCR_ElementRecord* LI_SEQNCR_FinishElement(LE_SEQNCR_ElementRecord* element, LE_SEQNCR_ElementRecord* parent,
                                                 std::uint8_t candidate_renderers);
// Gives back an element that was never linked, with its records.
void LI_SEQNCR_AbandonElement(LE_SEQNCR_ElementRecord* element);
// Where the element's own sub-chunks begin in its item.
std::int32_t LI_SEQNCR_FirstSubChunkOffset(const LE_SEQNCR_ElementRecord* element);
// Releases the waiting commands of a top-level element that ended; 1 when any.
int LI_SEQNCR_ReleaseWaitingCommands(LE_SEQNCR_ElementRecord* element);
// Sets the element's time from a 64-bit value, clamped to the 32-bit range.
std::int32_t LI_SEQNCR_Clamp32(std::int64_t value);
