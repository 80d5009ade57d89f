// Runtime atlases: the atlas text reader and the page and region records.
#include "KSSpine/SpineInternal.h"

#include <cstdlib>
#include <string>

namespace {

// A span of one text line without its '\n'; a '\r' may remain at the end.
struct Line {
    const char* begin;
    const char* end;
    // True for an empty line or one of only spaces, tabs and '\r'.
    bool Blank() const
    {
        for (const char* c = begin; c < end; ++c)
            if (*c != ' ' && *c != '\t' && *c != '\r')
                return false;
        return true;
    }
    // An indented line, one starting with a space or tab, holds a region's key.
    bool Indented() const { return begin < end && (*begin == ' ' || *begin == '\t'); }
};

struct Reader {
    const char* p;
    const char* end;

    // Returns the text up to the next '\n' and steps past it; a last line without '\n' is still
    // returned, and at the end of the data it returns false.
    bool Next(Line& line)
    {
        if (p >= end)
            return false;
        line.begin = p;
        while (p < end && *p != '\n')
            ++p;
        line.end = p;
        if (p < end)
            ++p;
        return true;
    }
};

// Drops spaces and tabs from both ends and a '\r' from the end.
std::string Trim(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
    return std::string(begin, end);
}

// "key: a, b, c, d" into key and up to four values; false for a line without ':'.
bool KeyValues(const Line& line, std::string& key, std::string values[4], int& count)
{
    const char* colon = line.begin;
    while (colon < line.end && *colon != ':')
        ++colon;
    if (colon == line.end)
        return false;
    key = Trim(line.begin, colon);
    count = 0;
    const char* start = colon + 1;
    // Values are split at commas up to the line end; text past a fourth comma is dropped, and
    // nothing after the colon still yields one empty value. Example: "xy: 10, 20" gives key "xy",
    // count 2, values "10" and "20".
    for (const char* c = start; c <= line.end && count < 4; ++c)
        if (c == line.end || *c == ',') {
            values[count++] = Trim(start, c);
            start = c + 1;
        }
    return true;
}

// Text that is not a number gives 0, as atoi does.
int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

spAtlasFormat FormatOf(const std::string& text)
{
    static const char* const names[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888",
                                        "RGBA8888"};
    // The format value is the name's position plus one, so "Alpha" gives 1 and "RGBA8888" gives 7;
    // any other name is unknown.
    for (int i = 0; i < 7; ++i)
        if (text == names[i])
            return static_cast<spAtlasFormat>(i + 1);
    return SP_ATLAS_UNKNOWN_FORMAT;
}

spAtlasFilter FilterOf(const std::string& text)
{
    if (text == "Nearest")
        return SP_ATLAS_NEAREST;
    if (text == "Linear")
        return SP_ATLAS_LINEAR;
    // Any name starting with "MipMap" counts as mipmapped.
    return text.rfind("MipMap", 0) == 0 ? SP_ATLAS_MIPMAP : SP_ATLAS_UNKNOWN_FILTER;
}

int* FourInts(const std::string values[4])
{
    // Null when the four ints cannot be allocated, and the region is then left with no splits or
    // pads.
    int* out = spNewArray<int>(4);
    for (int i = 0; out && i < 4; ++i)
        out[i] = ToInt(values[i]);
    return out;
}

void FinishRegion(spAtlasRegion* region)
{
    const spAtlasPage* page = region->page;
    // A missing page size counts as 1 so the divisions below stay defined.
    const float w = static_cast<float>(page->width > 0 ? page->width : 1);
    const float h = static_cast<float>(page->height > 0 ? page->height : 1);
    // A rotated region lies turned on the page: its page rectangle is height x width.
    const int pw = region->rotate ? region->height : region->width;
    const int ph = region->rotate ? region->width : region->height;
    // The pixel rectangle becomes 0..1 texture coordinates. Example: page 256 x 128 and a rotated
    // region at 64, 32 of size 20 x 10 give pw 10, ph 20, so u 0.25, v 0.25, u2 74/256 and v2
    // 52/128.
    region->u = region->x / w;
    region->v = region->y / h;
    region->u2 = (region->x + pw) / w;
    region->v2 = (region->y + ph) / h;
    // Without an orig line the original size equals the packed size.
    if (!region->originalWidth)
        region->originalWidth = region->width;
    if (!region->originalHeight)
        region->originalHeight = region->height;
}

}  // namespace

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name)
{
    spAtlasPage* page = spNew<spAtlasPage>();
    if (!page)
        return nullptr;
    page->atlas = atlas;
    page->name = spCopyString(name);
    // The defaults here are nearest and clamp; spAtlas_create then sets linear filters and
    // RGBA8888 for each page it reads.
    page->minFilter = page->magFilter = SP_ATLAS_NEAREST;
    page->uWrap = page->vWrap = SP_ATLAS_CLAMPTOEDGE;
    return page;
}

void spAtlasPage_dispose(spAtlasPage* page)
{
    if (!page)
        return;
    _spAtlasPage_disposeTexture(page);
    _spFree(page->name);
    _spFree(page);
}

spAtlas* spAtlas_create(const char* data, int length, const char* dir, void* rendererObject)
{
    // Null data or a negative length gives null; empty text ends with no pages and so also gives
    // null.
    if (!data || length < 0)
        return nullptr;
    spAtlas* atlas = spNew<spAtlas>();
    if (!atlas)
        return nullptr;
    atlas->rendererObject = rendererObject;
    std::string folder = dir ? dir : "";
    // A directory without a trailing slash gets '/', so page names join onto it.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    Reader reader{data, data + length};
    // Tail pointers append pages and regions in file order.
    spAtlasPage** pageTail = &atlas->pages;
    spAtlasRegion** regionTail = &atlas->regions;
    spAtlasPage* page = nullptr;
    spAtlasRegion* region = nullptr;
    Line line;
    std::string key, values[4];
    int count = 0;
    bool ok = true;
    // The text is a page name line, the page's unindented key lines, then for each region an
    // unindented name line and its indented key lines; a blank line ends the page.
    while (ok && reader.Next(line)) {
        if (line.Blank()) {
            if (region)
                FinishRegion(region);
            page = nullptr;
            region = nullptr;
            continue;
        }
        // The first non-blank line after a blank line, or at the start, names a new page.
        if (!page) {
            const std::string name = Trim(line.begin, line.end);
            page = spAtlasPage_create(atlas, name.c_str());
            if (!page)
                break;
            *pageTail = page;
            pageTail = &page->next;
            page->format = SP_ATLAS_RGBA8888;
            page->minFilter = page->magFilter = SP_ATLAS_LINEAR;
            continue;
        }
        const bool hasKey = KeyValues(line, key, values, count);
        // Before the page's first region, unindented key lines are page settings; unknown keys and
        // wrong value counts are ignored.
        if (!region && hasKey && !line.Indented()) {
            // The page's own settings come before its first region.
            if (key == "size" && count == 2) {
                page->width = ToInt(values[0]);
                page->height = ToInt(values[1]);
            } else if (key == "format") {
                page->format = FormatOf(values[0]);
            } else if (key == "filter" && count == 2) {
                page->minFilter = FilterOf(values[0]);
                page->magFilter = FilterOf(values[1]);
            } else if (key == "repeat") {
                // Repeat is per axis: an 'x' in the value repeats u and a 'y' repeats v, so "xy"
                // repeats both and "none" neither.
                page->uWrap = values[0].find('x') != std::string::npos ? SP_ATLAS_REPEAT : SP_ATLAS_CLAMPTOEDGE;
                page->vWrap = values[0].find('y') != std::string::npos ? SP_ATLAS_REPEAT : SP_ATLAS_CLAMPTOEDGE;
            }
            continue;
        }
        // An unindented line after the page settings names a new region and finishes the previous
        // one, even when it holds a colon.
        if (!line.Indented()) {
            if (region)
                FinishRegion(region);
            region = spNew<spAtlasRegion>();
            if (!region)
                break;
            *regionTail = region;
            regionTail = &region->next;
            region->page = page;
            // index stays -1 unless an index key follows.
            region->index = -1;
            region->name = spCopyString(Trim(line.begin, line.end).c_str());
            continue;
        }
        // An indented line without ':' stops reading, and the whole atlas fails.
        if (!hasKey) {
            ok = false;
            break;
        }
        if (key == "rotate")
            region->rotate = values[0] == "true" ? 90 : (values[0] == "false" ? 0 : ToInt(values[0]));
        else if (key == "xy" && count == 2) {
            region->x = ToInt(values[0]);
            region->y = ToInt(values[1]);
        } else if (key == "size" && count == 2) {
            region->width = ToInt(values[0]);
            region->height = ToInt(values[1]);
        } else if (key == "split" && count == 4) {
            // A repeated split or pad line replaces the earlier array.
            _spFree(region->splits);
            region->splits = FourInts(values);
        } else if (key == "pad" && count == 4) {
            _spFree(region->pads);
            region->pads = FourInts(values);
        } else if (key == "orig" && count == 2) {
            region->originalWidth = ToInt(values[0]);
            region->originalHeight = ToInt(values[1]);
        } else if (key == "offset" && count == 2) {
            region->offsetX = ToInt(values[0]);
            region->offsetY = ToInt(values[1]);
        } else if (key == "index") {
            region->index = ToInt(values[0]);
        }
    }
    if (region)
        FinishRegion(region);
    // Failure frees everything read so far, pages and regions alike.
    if (!ok || !atlas->pages) {
        spAtlas_dispose(atlas);
        return nullptr;
    }
    // Each page's texture is made from the directory plus the page name once the text has been
    // read; the atlas is returned whatever those calls do.
    for (spAtlasPage* p = atlas->pages; p; p = p->next)
        _spAtlasPage_createTexture(p, (folder + p->name).c_str());
    return atlas;
}

void spAtlas_dispose(spAtlas* atlas)
{
    if (!atlas)
        return;
    // next is read before each node is freed; pages also dispose their textures.
    for (spAtlasPage* page = atlas->pages; page;) {
        spAtlasPage* next = page->next;
        spAtlasPage_dispose(page);
        page = next;
    }
    for (spAtlasRegion* region = atlas->regions; region;) {
        spAtlasRegion* next = region->next;
        _spFree(region->name);
        _spFree(region->splits);
        _spFree(region->pads);
        _spFree(region);
        region = next;
    }
    _spFree(atlas);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name)
{
    if (!atlas || !name)
        return nullptr;
    // A linear scan in file order, so the first region of a repeated name wins.
    for (spAtlasRegion* region = atlas->regions; region; region = region->next)
        if (region->name && !std::strcmp(region->name, name))
            return region;
    return nullptr;
}
