// Runtime helpers: strings, colours and the JSON tree of skeleton files.
#include "KSSpine/SpineInternal.h"

#include <cstdlib>
#include <string>

// Null or a failed allocation gives null; the copy is a hook block that includes the terminating
// zero.
char* spCopyString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(_spMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

// The copy is made before the old string is freed, so text may point into *target itself; null
// text leaves *target null.
void spSetString(char** target, const char* text)
{
    char* copy = spCopyString(text);
    _spFree(*target);
    *target = copy;
}

// A null part counts as empty, so joining "Bad " and null gives "Bad ".
void spSetJoined(char** target, const char* value1, const char* value2)
{
    const std::string text = std::string(value1 ? value1 : "") + (value2 ? value2 : "");
    spSetString(target, text.c_str());
}

// Reads up to four hex pairs as r, g, b, a divided by 255; a channel whose pair is missing stays
// 1. Example: "ff0000" gives r=1, g=0, b=0, a=1.
spColor spColorFromHex(const char* text)
{
    float parts[4] = {1, 1, 1, 1};
    for (int i = 0; text && i < 4; ++i) {
        if (std::strlen(text) < static_cast<size_t>(i * 2 + 2))
            break;
        char digits[3] = {text[i * 2], text[i * 2 + 1], 0};
        parts[i] = static_cast<float>(std::strtol(digits, nullptr, 16)) / 255.0f;
    }
    return spColor{parts[0], parts[1], parts[2], parts[3]};
}

namespace {

// Recursive-descent reader: p is the cursor, error keeps the position of the first failure, and
// depth bounds nesting.
struct Parser {
    const char* p;
    const char* error;
    int depth;

    void Skip()
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
    }

    // Only the first failure position is kept, so failures reported while unwinding do not move
    // it; returning false lets callers write return Fail().
    bool Fail()
    {
        if (!error)
            error = p;
        return false;
    }

    char* String()
    {
        // *p is the opening quote.
        const char* start = ++p;
        size_t size = 0;
        // The first pass only measures: an escape pair counts as one character, and reaching the
        // end of text before the closing quote fails with p at that end.
        for (const char* q = start; *q != '"'; ++q, ++size) {
            if (!*q) {
                p = q;
                Fail();
                return nullptr;
            }
            if (*q == '\\' && q[1])
                ++q;
        }
        char* out = static_cast<char*>(_spMalloc(size + 1));
        if (!out) {
            Fail();
            return nullptr;
        }
        size_t n = 0;
        while (*p != '"') {
            char c = *p++;
            if (c == '\\') {
                c = *p++;
                // Besides n, t and r, an escaped character is kept as itself, so a backslash
                // before a quote yields the quote.
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
            }
            out[n++] = c;
        }
        out[n] = 0;
        ++p;
        return out;
    }

    bool Value(SpJson* item)
    {
        Skip();
        // Nesting deeper than 64 fails instead of recursing further.
        if (++depth > 64)
            return Fail();
        bool ok = true;
        if (*p == '{' || *p == '[') {
            const bool object = *p == '{';
            const char close = object ? '}' : ']';
            item->type = object ? SpJson::OBJECT : SpJson::ARRAY;
            ++p;
            Skip();
            SpJson** tail = &item->child;
            if (*p == close)
                ++p;
            else
                for (;;) {
                    // Each child is linked into the tree before it is parsed, so after a failure
                    // SpJson_dispose still frees it.
                    SpJson* child = spNew<SpJson>();
                    if (!child)
                        return Fail();
                    *tail = child;
                    tail = &child->next;
                    ++item->size;
                    if (object) {
                        Skip();
                        if (*p != '"' || !(child->name = String()))
                            return Fail();
                        Skip();
                        if (*p++ != ':')
                            return Fail();
                    }
                    if (!Value(child))
                        return false;
                    Skip();
                    // A comma always demands another member, so a trailing comma before the
                    // closing bracket fails.
                    if (*p == ',') {
                        ++p;
                        continue;
                    }
                    if (*p++ != close)
                        return Fail();
                    break;
                }
        } else if (*p == '"') {
            item->type = SpJson::STRING;
            ok = (item->text = String()) != nullptr;
        } else if (!std::strncmp(p, "true", 4)) {
            item->type = SpJson::TRUE_;
            p += 4;
        } else if (!std::strncmp(p, "false", 5)) {
            item->type = SpJson::FALSE_;
            p += 5;
        } else if (!std::strncmp(p, "null", 4)) {
            item->type = SpJson::NUL;
            p += 4;
        } else {
            char* end = nullptr;
            item->number = std::strtof(p, &end);
            if (end == p)
                return Fail();
            item->type = SpJson::NUMBER;
            p = end;
        }
        --depth;
        // A string that failed has already recorded its position inside String, and Fail keeps
        // that first one.
        return ok || Fail();
    }
};

}  // namespace

// The whole text must be one value followed only by whitespace. On failure the partial tree is
// freed and *error points at the failing character, or at text when no position was recorded.
SpJson* SpJson_parse(const char* text, const char** error)
{
    Parser parser{text, nullptr, 0};
    SpJson* root = spNew<SpJson>();
    if (root && parser.Value(root)) {
        parser.Skip();
        if (!*parser.p)
            return root;
        parser.Fail();
    }
    SpJson_dispose(root);
    if (error)
        *error = parser.error ? parser.error : text;
    return nullptr;
}

void SpJson_dispose(SpJson* json)
{
    // Siblings are walked in a loop and only children recurse, so recursion depth follows nesting,
    // not list length.
    while (json) {
        SpJson* next = json->next;
        SpJson_dispose(json->child);
        _spFree(json->name);
        _spFree(json->text);
        _spFree(json);
        json = next;
    }
}

// Only objects have members; with duplicate names the first in text order wins.
SpJson* SpJson_get(const SpJson* object, const char* name)
{
    if (!object || object->type != SpJson::OBJECT)
        return nullptr;
    for (SpJson* child = object->child; child; child = child->next)
        if (child->name && !std::strcmp(child->name, name))
            return child;
    return nullptr;
}

float SpJson_float(const SpJson* object, const char* name, float fallback)
{
    const SpJson* value = SpJson_get(object, name);
    // A member that is missing or not a number, such as "3" given as a string, gives the fallback.
    return value && value->type == SpJson::NUMBER ? value->number : fallback;
}

int SpJson_int(const SpJson* object, const char* name, int fallback)
{
    // Goes through float and truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(SpJson_float(object, name, static_cast<float>(fallback)));
}

const char* SpJson_string(const SpJson* object, const char* name, const char* fallback)
{
    const SpJson* value = SpJson_get(object, name);
    return value && value->type == SpJson::STRING ? value->text : fallback;
}
