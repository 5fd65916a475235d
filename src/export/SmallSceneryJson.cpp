/*
 * Copies one small scenery record into a JSON object. ordered_json keeps insertion order, so the
 * assignments below fix the order of the keys.
 */
#include "export/SmallSceneryJson.h"

nlohmann::ordered_json SmallSceneryPropertiesJson(const tag_SMALLSCENERY& properties)
{
    nlohmann::ordered_json json;
    json["price"] = properties.price;
    json["removalPrice"] = properties.removalPrice;
    json["cursor"] = SmallSceneryCursorName(properties.cursor);
    json["height"] = properties.height;
    json["shape"] = SmallSceneryShape(properties.flags);
    // A flag whose jsonName is empty gets no key; the others are written even when false.
    for (const tag_SCENERYFLAG& flag : SmallSceneryFlags())
        if (*flag.jsonName)
            json[flag.jsonName] = properties.HasFlag(flag.bit);
    json["animationDelay"] = properties.animationDelay;
    json["animationMask"] = properties.animationMask;
    json["numFrames"] = properties.frames;
    if (properties.HasFlag(small_scenery::kFrameOffsetsBit))
        json["frameOffsets"] = properties.frameOffsets;
    return json;
}
