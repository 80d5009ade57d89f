// Every dependency linked into one executable and called once.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <curl/curl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <lua.hpp>
#include <mbedtls/aes.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>

TEST(Dependencies, ZlibCrc32)
{
    const char text[] = "123456789";
    // With an initial value of 0, this checks the standard CRC-32 check value for the nine digits.
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(text), 9), 0xCBF43926u);
}

TEST(Dependencies, PngAndJpegReportVersions)
{
    EXPECT_STREQ(png_get_libpng_ver(nullptr), PNG_LIBPNG_VER_STRING);
    // Pins libpng to the 1.6 series.
    EXPECT_EQ(PNG_LIBPNG_VER_MAJOR * 10 + PNG_LIBPNG_VER_MINOR, 16);
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    // The error manager is set before jpeg_create_decompress, which needs it. Creating and
    // destroying the struct proves the library links, beside the header version check.
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    EXPECT_EQ(JPEG_LIB_VERSION, 62);
    jpeg_destroy_decompress(&info);
}

TEST(Dependencies, FreeTypeInitialises)
{
    FT_Library lib = nullptr;
    // FT_Init_FreeType returns 0 on success; only the major version is pinned below.
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(lib, &major, &minor, &patch);
    EXPECT_EQ(major, 2);
    FT_Done_FreeType(lib);
}

TEST(Dependencies, CurlUsesOpenSsl)
{
    // curl_global_init comes before the other curl calls, and curl_global_cleanup ends the test.
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->ssl_version, nullptr);
    // rfind with position 0 is a starts-with test on the TLS backend name.
    EXPECT_EQ(std::string(info->ssl_version).rfind("OpenSSL/", 0), 0u) << info->ssl_version;
    EXPECT_NE(info->features & CURL_VERSION_SSL, 0);
    EXPECT_NE(info->features & CURL_VERSION_LIBZ, 0);
    curl_global_cleanup();
}

TEST(Dependencies, LuaRunsAChunk)
{
    // luaL_dostring returns 0 on success and leaves the chunk's result on the top of the stack,
    // read at index -1.
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return 6 * 7"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_close(L);
}

TEST(Dependencies, MbedTlsAes256Fips197)
{
    // FIPS-197 appendix C.3.
    unsigned char key[32], plain[16], out[16];
    // The key bytes are 0 to 31 and the plaintext bytes are 0x00, 0x11 through 0xFF, as in the
    // cited test vector.
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 16; ++i)
        plain[i] = static_cast<unsigned char>(i * 0x11);
    const unsigned char expected[16] = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                                        0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    ASSERT_EQ(mbedtls_aes_setkey_enc(&aes, key, 256), 0);
    ASSERT_EQ(mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, plain, out), 0);
    EXPECT_EQ(std::memcmp(out, expected, 16), 0);
    mbedtls_aes_free(&aes);
}

TEST(Dependencies, GlewLinks)
{
    // No GL context here: glewInit must fail cleanly, and its strings must be there.
    EXPECT_NE(glewGetString(GLEW_VERSION), nullptr);
    // The error strings are static, so they are available without a GL context.
    EXPECT_NE(glewGetErrorString(GLEW_ERROR_NO_GL_VERSION), nullptr);
}
