// Whole-file and folder helpers for the writer tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writer_test {

using Bytes = std::vector<uint8_t>;

void RemoveTree(const std::string& path);
bool MakeFolder(const std::string& path);
bool Exists(const std::string& path);
bool ReadAll(const std::string& path, Bytes& out);
std::string ReadText(const std::string& path);
bool WriteAll(const std::string& path, const Bytes& data);
bool WriteText(const std::string& path, const std::string& text);
// Names (without folder) of the files in a folder.
std::vector<std::string> List(const std::string& folder);
Bytes ToBytes(const std::string& text);
// The inflated content of an MKZ container, or false when `data` is not a whole one.
bool InflateContainer(const Bytes& data, Bytes& out);
// The folder of the running test executable.
std::string ExeFolder();

} // namespace writer_test
