// The settings record: defaults, getters without a record, and settings made before Init.
#include "net/HttpCurlOption.h"

#include <gtest/gtest.h>

#include "net/KS_HttpClientManager.h"
#include "net/VersionApiAddress.h"

using namespace ks::net;

TEST(HttpSettings, GettersWithoutARecordThenDefaultsThenSettingsThatSurviveInit)
{
    HTTP_Free_Curl_Option();
    EXPECT_EQ(HTTP_Get_CurlTimeOut(), 0);
    EXPECT_EQ(HTTP_Get_CurlConnectTimeOut(), 0);
    EXPECT_EQ(HTTP_Get_DelayTime(), 0u);
    EXPECT_STREQ(HTTP_Get_CurlEncoding(), "");
    EXPECT_STREQ(HTTP_Get_CurlProxy(), "");
    EXPECT_STREQ(HTTP_Get_UserAgent(), "");
    EXPECT_EQ(HTTP_Get_SSL_PEM(), nullptr);

    // A setter makes the record with its defaults first.
    HTTP_Set_CurlProxy("http://proxy.invalid:3128");
    EXPECT_EQ(HTTP_Get_CurlTimeOut(), 30);
    EXPECT_EQ(HTTP_Get_CurlConnectTimeOut(), 15);
    EXPECT_EQ(HTTP_Get_DelayTime(), 50u);
    EXPECT_STREQ(HTTP_Get_CurlEncoding(), "gzip");
    EXPECT_STREQ(HTTP_Get_CurlProxy(), "http://proxy.invalid:3128");

    HTTP_Set_CurlTimeOut(7);
    HTTP_Set_DelayTime(12);
    HTTP_Init_Curl_Option();  // the record exists: nothing changes
    KS_HttpClientManager* manager = Get_HttpManager();
    manager->Set_ThreadCount(1);
    manager->Init();
    EXPECT_EQ(HTTP_Get_CurlTimeOut(), 7);
    EXPECT_EQ(HTTP_Get_DelayTime(), 12u);
    EXPECT_STREQ(HTTP_Get_CurlProxy(), "http://proxy.invalid:3128");
    manager->Release();
    manager->Set_ThreadCount(KS_HttpClientManager::kDefaultThreadCount);
    EXPECT_EQ(HTTP_Get_CurlTimeOut(), 0);  // Release frees the record
}

TEST(HttpSettings, VersionApiAddressesComeFromTheBuild)
{
    // This build sets none; an unknown server type has none either.
    for (int32_t type : {0, 6, -1})
        EXPECT_STREQ(VersionApiAddress(type), "") << type;
    for (int32_t type = SERVER_TYPE_ALPHA; type <= SERVER_TYPE_LIVE; ++type) {
        const std::string address = VersionApiAddress(type);
        EXPECT_TRUE(address.empty() || (address.rfind("https://", 0) == 0 && address.back() == '/')) << address;
    }
}
