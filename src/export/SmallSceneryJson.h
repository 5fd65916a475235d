#pragma once
// The properties of a small scenery object as OpenRCT2's object.json names them.
#include <nlohmann/json.hpp>

#include "document/SmallScenery.h"

// price, removalPrice, cursor, height, shape, every flag with an object.json name as a boolean,
// animationDelay, animationMask, numFrames and, when flag 15 is set, frameOffsets; the primary
// group is the caller's (it is named by an id).
nlohmann::ordered_json SmallSceneryPropertiesJson(const tag_SMALLSCENERY& properties);
