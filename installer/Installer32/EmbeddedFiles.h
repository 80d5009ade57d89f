// Resource ids of the files embedded in the program, shared by its resource script
// (EmbeddedFiles.rc) and by RegisterEmbeddedFiles.
#pragma once

#define IDI_PROGRAM_ICON 102

#define IDR_COLOR_JSON 105
#define IDR_FONT_JSON 106
#define IDR_STRING_JSON 107
#define IDR_MAIN_INSTALL_KPJ 109
#define IDR_MAIN_INSTALL_KSE 110
#define IDR_MAIN_INSTALL_KSS 111
#define IDR_MAIN_INSTALL_LUA 119
#define IDR_DOWNLOAD_LUA 120
#define IDR_REQUEST_POST_LUA 121
#define IDR_REGISTRY_WINDOWS_LUA 122
#define IDR_TYPE_URL_LUA 123
#define IDR_MAIN_UI_MAD 125
#define IDR_MAIN_UI_0_PNG 126
#define IDR_NOTO_SANS_CJK_KR_BOLD_OTF 127

// Korean (Korea): the language of every embedded file.
#define EMBEDDED_FILES_LANGUAGE 1042

#ifndef RC_INVOKED
// Enters the embedded files by name in the file system's table and switches embedded reading on:
// a file is then read from the program's resources before the disk.
void RegisterEmbeddedFiles();
#endif
