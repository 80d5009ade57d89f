// Frames compared with a reference picture embedded in the test executable (a PNG resource made
// by the test itself and checked by eye): at most 0.5 % of the pixels may differ by more than 2
// in a colour channel. A frame that does not match is saved beside the executable.
#pragma once
#include "img/KSLoadIMG.h"

#include "support/GLTestWindow.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kstest {

// The embedded PNG's RGBA rows, top first; empty when it is missing or of another size.
inline std::vector<uint8_t> EmbeddedPicture(int resource, int width, int height)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(resource), "PNG");
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    ks::img::KSLoadIMG* decoder = ks::img::KSLoadIMG::GetInstance();
    if (!data || !decoder->Decode(data, SizeofResource(nullptr, found), false) ||
        decoder->m_Width != static_cast<uint32_t>(width) || decoder->m_Height != static_cast<uint32_t>(height))
        return {};
    std::vector<uint8_t> rows;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = decoder->m_Pixels + static_cast<size_t>(y) * decoder->m_Pow2Width * 4;
        rows.insert(rows.end(), row, row + width * 4);
    }
    return rows;
}

// The frame (RGBA rows, top first) against the embedded reference; on a mismatch the frame is
// saved as "<name>.actual.png" beside the executable.
inline ::testing::AssertionResult MatchesReference(const std::string& name, const std::vector<uint8_t>& frame,
                                                   int resource, int width, int height)
{
    const std::string saved = ExeFolder() + "\\" + name + ".actual.png";
    const std::vector<uint8_t> reference = EmbeddedPicture(resource, width, height);
    if (reference.empty()) {
        ks::img::KSLoadIMG::SavePng(saved.c_str(), width, height, frame.data());
        return ::testing::AssertionFailure() << "no reference picture embedded; this frame is saved as " << saved;
    }
    int off = 0;
    for (size_t p = 0; p + 3 < frame.size() && p + 3 < reference.size(); p += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(frame[p + c] - reference[p + c]) > 2) {
                ++off;
                break;
            }
    if (off * 200 > width * height) {
        ks::img::KSLoadIMG::SavePng(saved.c_str(), width, height, frame.data());
        return ::testing::AssertionFailure() << off << " of " << width * height
                                             << " pixels differ; the frame is saved as " << saved;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kstest
