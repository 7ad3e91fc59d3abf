// The auction screen's pictures: the hall behind it, the strip along the
// bottom, the seats' colour plates (wide and narrow), the strip of seven bid
// buttons and the bid frame, the tokens, the house and hotel put up for
// auction, and the auctioneer: a figure behind a rostrum whose sequences
// (welcoming, asking for bids, pointing at a bidder, raising and striking
// the gavel) each play their poses and end.
#pragma once
#include <cstdint>
#include <string>

#include "tools/datawriter/DataWriter.h"

namespace datawriter {

// The item of an auction data ID; false (with a message) for an ID that is
// not one of them.
bool AuctionItem(std::uint32_t id, Item* out, std::string* error);

// The auctioneer's poses, pictures at their place on the screen, from
// kAuctioneerPictureIds on.
constexpr std::uint32_t kAuctioneerPictureIds = 0x30610;
constexpr int kAuctioneerPoses = 12;
// The tokens' pictures, which the auction tokens' sequences show centred on their place.
constexpr std::uint32_t kAuctionTokenPictureIds = 0x30620;
// Where the bid buttons' strip has its buttons: seven of 18 from x 2, rows 5-36.
constexpr int kBidStripW = 130, kBidStripH = 37, kBidButtonX = 2, kBidButtonW = 18, kBidButtonTop = 5,
              kBidButtonBottom = 36;

}  // namespace datawriter
