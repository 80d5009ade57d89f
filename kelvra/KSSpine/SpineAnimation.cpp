// Runtime animations: keys, curves and posing a skeleton at a time.
#include "KSSpine/SpineInternal.h"

#include <cmath>

namespace {

// Each key owns one curve record of five floats, so the curve of key k starts at k * 5.
const int kCurveSize = 5;  // type, cx1, cy1, cx2, cy2

// The last key at or before the time (keys are sorted); -1 before the first.
int KeyBefore(const spTimeline* timeline, float time)
{
    // Binary search over the key times, which sit at key * frameStride. Example: times 0, 0.5 and
    // 1 with time 0.7 give key 1, time 1 gives 2, time -0.1 gives -1.
    int low = 0, high = timeline->framesCount - 1, found = -1;
    const int stride = timeline->frameStride;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (timeline->frames[mid * stride] <= time) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return found;
}

// The timeline's values at the time into out (stride - 1 floats); false before the first key.
bool Sample(const spTimeline* timeline, float time, float* out)
{
    const int stride = timeline->frameStride;
    const int key = KeyBefore(timeline, time);
    if (key < 0)
        return false;
    const float* a = timeline->frames + key * stride;
    // At or after the last key the values hold at that key's.
    if (key == timeline->framesCount - 1) {
        for (int i = 1; i < stride; ++i)
            out[i - 1] = a[i];
        return true;
    }
    const float* b = a + stride;
    const float span = b[0] - a[0];
    // A zero-length span jumps straight to the next key's values.
    const float linear = span > 0 ? (time - a[0]) / span : 1.0f;
    // The linear fraction is clamped to 0..1 before the curve reshapes it; keys at 1 and 3 with
    // time 1.5 give 0.25.
    const float percent = spTimeline_getCurvePercent(timeline, key, linear < 0 ? 0 : (linear > 1 ? 1 : linear));
    for (int i = 1; i < stride; ++i)
        out[i - 1] = a[i] + (b[i] - a[i]) * percent;
    return true;
}

// One coordinate of a cubic Bezier running from 0 to 1 with control values p1 and p2.
float Bezier(float p1, float p2, float t)
{
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Shortest turn between two angles, for rotate keys.
float Wrap(float degrees)
{
    // Brings a difference into about -180..180. Example: 270 gives 16384 - 16383 = 1 whole turn to
    // take off, so -90, while 90 stays 90.
    return degrees - (16384 - static_cast<int>(16384.499999999996 - degrees / 360)) * 360;
}

}  // namespace

int spTimeline_strideOf(spTimelineType type)
{
    // Rotate and attachment keys take two floats, colour keys five (time, then r, g, b, a as apply
    // reads them), and every other type three (time, x, y).
    switch (type) {
    case SP_TIMELINE_ROTATE:
    case SP_TIMELINE_ATTACHMENT:
        return 2;
    case SP_TIMELINE_COLOR:
        return 5;
    default:
        return 3;
    }
}

spTimeline* spTimeline_create(spTimelineType type, int index, int framesCount)
{
    spTimeline* timeline = spNew<spTimeline>();
    if (!timeline)
        return nullptr;
    timeline->type = type;
    timeline->index = index;
    timeline->framesCount = framesCount;
    timeline->frameStride = spTimeline_strideOf(type);
    // Frames and curves are sized per key; only the attachment type gets a names array.
    timeline->frames = spNewArray<float>(framesCount * timeline->frameStride);
    timeline->curves = spNewArray<float>(framesCount * kCurveSize);
    if (type == SP_TIMELINE_ATTACHMENT)
        timeline->attachmentNames = spNewArray<char*>(framesCount);
    // With zero keys the arrays need not exist; otherwise any failed allocation disposes the
    // partial timeline and returns null.
    if (framesCount > 0 && (!timeline->frames || !timeline->curves ||
                            (type == SP_TIMELINE_ATTACHMENT && !timeline->attachmentNames))) {
        spTimeline_dispose(timeline);
        return nullptr;
    }
    return timeline;
}

void spTimeline_dispose(spTimeline* timeline)
{
    if (!timeline)
        return;
    // Each key's name is freed before the array; with no names array the loop does not run.
    for (int i = 0; timeline->attachmentNames && i < timeline->framesCount; ++i)
        _spFree(timeline->attachmentNames[i]);
    _spFree(timeline->attachmentNames);
    _spFree(timeline->frames);
    _spFree(timeline->curves);
    _spFree(timeline);
}

void spTimeline_setBezier(spTimeline* timeline, int frame, float cx1, float cy1, float cx2, float cy2)
{
    // frame is the key that starts the segment; Sample and the rotate path read the curve of the
    // key at or before the time.
    float* curve = timeline->curves + frame * kCurveSize;
    curve[0] = SP_CURVE_BEZIER;
    curve[1] = cx1;
    curve[2] = cy1;
    curve[3] = cx2;
    curve[4] = cy2;
}

float spTimeline_getCurvePercent(const spTimeline* timeline, int frame, float percent)
{
    const float* curve = timeline->curves + frame * kCurveSize;
    switch (static_cast<int>(curve[0])) {
    // A stepped key holds its own values until the next key.
    case SP_CURVE_STEPPED:
        return 0.0f;
    case SP_CURVE_BEZIER: {
        // x(t) rises from 0 to 1 for control x in 0..1: find t by bisection, then y(t).
        float low = 0, high = 1, t = percent;
        // Thirty halvings of 0..1 find, to within about 1e-9, the t whose x equals the time
        // fraction; the eased fraction is then y at that t.
        for (int i = 0; i < 30; ++i) {
            t = (low + high) / 2;
            if (Bezier(curve[1], curve[3], t) < percent)
                low = t;
            else
                high = t;
        }
        return Bezier(curve[2], curve[4], t);
    }
    // Any other curve type is linear: the fraction passes through unchanged.
    default:
        return percent;
    }
}

spAnimation* spAnimation_create(const char* name, int timelinesCount)
{
    spAnimation* animation = spNew<spAnimation>();
    if (!animation)
        return nullptr;
    // The name is copied, so the caller keeps its own string.
    animation->name = spCopyString(name);
    animation->timelinesCount = timelinesCount;
    // The caller fills the timeline slots; updateDuration skips any left null.
    animation->timelines = spNewArray<spTimeline*>(timelinesCount);
    return animation;
}

// Duration is the latest last-key time of any timeline: timelines ending at 0.8 and 1.5 give 1.5,
// and no timeline with keys gives 0.
void spAnimation_updateDuration(spAnimation* animation)
{
    float duration = 0;
    for (int i = 0; i < animation->timelinesCount; ++i) {
        const spTimeline* timeline = animation->timelines[i];
        if (timeline && timeline->framesCount > 0) {
            const float last = timeline->frames[(timeline->framesCount - 1) * timeline->frameStride];
            duration = last > duration ? last : duration;
        }
    }
    animation->duration = duration;
}

void spTimeline_apply(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                      spEvent** firedEvents, int* eventsCount, float alpha, spMixBlend blend, spMixDirection direction)
{
    (void)lastTime;
    (void)firedEvents;
    (void)eventsCount;
    (void)direction;
    if (!timeline || !skeleton || timeline->framesCount <= 0)
        return;
    // Setup blend differs from every other blend here: values blend from the setup pose, and
    // before the first key the setup value is restored instead of the current one being left.
    const bool setup = blend == SP_MIX_BLEND_SETUP;
    float v[4];
    if (timeline->type == SP_TIMELINE_ATTACHMENT || timeline->type == SP_TIMELINE_COLOR) {
        // Slot timelines index the skeleton's slots and bone timelines its bones; an index out of
        // range does nothing.
        if (timeline->index < 0 || timeline->index >= skeleton->slotsCount)
            return;
        spSlot* slot = skeleton->slots[timeline->index];
        if (timeline->type == SP_TIMELINE_ATTACHMENT) {
            const int key = KeyBefore(timeline, time);
            // Before the first key the setup attachment name is used under setup blend; a null
            // name clears the slot's attachment.
            const char* name = key >= 0 ? timeline->attachmentNames[key] : (setup ? slot->data->attachmentName : nullptr);
            if (key >= 0 || setup)
                slot->attachment = name ? spSkeleton_getAttachmentForSlotIndex(skeleton, timeline->index, name) : nullptr;
            return;
        }
        // Colour blends from the setup colour under setup blend, else from the current colour;
        // alpha 1 takes the key colour outright.
        const spColor& base = setup ? slot->data->color : slot->color;
        if (!Sample(timeline, time, v)) {
            if (setup)
                slot->color = slot->data->color;
            return;
        }
        slot->color.r = base.r + (v[0] - base.r) * alpha;
        slot->color.g = base.g + (v[1] - base.g) * alpha;
        slot->color.b = base.b + (v[2] - base.b) * alpha;
        slot->color.a = base.a + (v[3] - base.a) * alpha;
        return;
    }
    if (timeline->index < 0 || timeline->index >= skeleton->bonesCount)
        return;
    spBone* bone = skeleton->bones[timeline->index];
    const spBoneData* data = bone->data;
    if (timeline->type == SP_TIMELINE_ROTATE) {
        const int key = KeyBefore(timeline, time);
        if (key < 0) {
            if (setup)
                bone->rotation = data->rotation;
            return;
        }
        // Rotate frames are time and angle pairs; after the last key the last angle holds.
        float r = timeline->frames[key * 2 + 1];
        if (key < timeline->framesCount - 1) {
            const float* a = timeline->frames + key * 2;
            const float span = a[2] - a[0];
            float percent = span > 0 ? (time - a[0]) / span : 1.0f;
            percent = spTimeline_getCurvePercent(timeline, key, percent < 0 ? 0 : (percent > 1 ? 1 : percent));
            // Interpolation takes the short way round: keys 350 and 10 differ by Wrap(-340) = 20,
            // so halfway gives 360.
            r = a[1] + Wrap(a[3] - a[1]) * percent;
        }
        const float from = setup ? data->rotation : bone->rotation;
        // Key angles add to the bone's setup rotation; the result is reached from the setup or
        // current rotation along the shortest turn, scaled by alpha.
        bone->rotation = from + Wrap(data->rotation + r - from) * alpha;
        return;
    }
    float* x = nullptr;
    float* y = nullptr;
    float setupX = 0, setupY = 0;
    switch (timeline->type) {
    case SP_TIMELINE_TRANSLATE:
        x = &bone->x, y = &bone->y, setupX = data->x, setupY = data->y;
        break;
    case SP_TIMELINE_SCALE:
        x = &bone->scaleX, y = &bone->scaleY, setupX = data->scaleX, setupY = data->scaleY;
        break;
    default:
        // Any bone timeline type not listed, shear included, drives shearX and shearY.
        x = &bone->shearX, y = &bone->shearY, setupX = data->shearX, setupY = data->shearY;
        break;
    }
    if (!Sample(timeline, time, v)) {
        if (setup) {
            *x = setupX;
            *y = setupY;
        }
        return;
    }
    // Scale keys multiply the setup scale; the others add to the setup value.
    const float tx = timeline->type == SP_TIMELINE_SCALE ? setupX * v[0] : setupX + v[0];
    const float ty = timeline->type == SP_TIMELINE_SCALE ? setupY * v[1] : setupY + v[1];
    // The start is the setup value under setup blend, else the current one. Example: setup scale 2
    // and key 1.5 give target 3, and alpha 0.5 from 2 lands at 2.5.
    const float fromX = setup ? setupX : *x, fromY = setup ? setupY : *y;
    *x = fromX + (tx - fromX) * alpha;
    *y = fromY + (ty - fromY) * alpha;
}
