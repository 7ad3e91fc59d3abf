// The house rules: their defaults, their ranges, and the RIFF form "EOPT"
// that carries them between machines and in saved games.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/core/GameMessage.h"
#include "game/core/GameState.h"
#include "platform/riff.h"

constexpr std::uint32_t OPTS_FORM_TYPE = plat::FourCC("EOPT");
constexpr std::uint32_t OPTS_BLOB_BYTES = 1024;

// The rules a reset game gets.
void OPTS_SetDefaultRules(HouseRules* rules);
// Forces every field into its range; nothing without a record.
void OPTS_ClampRules(HouseRules* rules);
// Reads an EOPT block into the record. The record takes the block's values
// only when the whole block reads; it is clamped in every case. False when
// the block is absent, has no EOPT form, is broken, or a chunk is shorter
// than its fixed size.
bool OPTS_ReadRules(const void* block, std::size_t block_size, HouseRules* rules);
// Writes the EOPT form at the writer's position; returns the form's size + 8, 0 on failure.
std::uint32_t OPTS_WriteRulesForm(const HouseRules* rules, plat::RiffWriter* writer);
// Writes the EOPT form into a block of its own; returns its length, 0 on failure.
std::uint32_t OPTS_WriteRulesBlock(const HouseRules* rules, std::vector<std::uint8_t>* block);
// Attaches the EOPT block to a message without a block; true when attached.
bool OPTS_AttachRulesBlob(const HouseRules* rules, GameMessage* message);
