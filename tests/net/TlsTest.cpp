// Certificate and host checks through the TLS-context hook and the PEM list.
#include "NetTestUtil.h"

#include "support/TempFolder.h"
#include "net/DefaultCaPemList.h"

using namespace nettest;
using namespace ks::net;

namespace {

class Tls : public NetTest {
protected:
    // One worker makes connections kept by one request visible to the next, which
    // AConnectionCheckedUnderOneListIsNotReusedUnderAnother depends on.
    Tls() : NetTest(1) {}  // one worker: connections kept by one request are found by the next
};

}  // namespace

TEST_F(Tls, CertificateAndHostAreChecked)
{
    struct Case {
        const char* listener;
        bool ok;
    };
    const Case cases[] = {{"trusted", true}, {"untrusted", false}, {"wronghost", false}};
    for (const Case& c : cases) {
        std::shared_ptr<Outcome> o = Get(Url(c.listener, "echo"));
        // A failed certificate or host check ends the transfer before any status line, so status
        // is 0.
        EXPECT_EQ(o->status, c.ok ? 200 : 0) << c.listener;
        EXPECT_EQ(o->success, c.ok) << c.listener;
    }
}

TEST_F(Tls, TheDefaultListTrustsOnlyItsAuthorities)
{
    // Release frees the settings record, so Init starts from the defaults with no PEM list.
    m_Manager->Release();  // settings back to their defaults: no PEM list set
    m_Manager->Init();
    EXPECT_EQ(HTTP_Get_SSL_PEM(), nullptr);
    std::shared_ptr<Outcome> o = Get(Url("trusted", "echo"));
    EXPECT_FALSE(o->success);
    // The first request stores the default list as the setting. That list does not trust the test
    // server's CA, so the request fails.
    EXPECT_EQ(HTTP_Get_SSL_PEM(), DefaultCaPemList);  // stored by the first request
    int count = 0;
    // The list ends at a null entry. Each entry must begin with a certificate header, and the
    // count must match the build's count.
    for (KSS_PemList p = DefaultCaPemList; *p; ++p, ++count)
        EXPECT_EQ(std::string(*p).rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
    EXPECT_EQ(count, KELVRA_CA_PEM_COUNT);
}

TEST_F(Tls, ABadPemIsSkippedAndTheRestStillCount)
{
    // The first entry fails to parse and is logged and skipped. The other CA does not match, but
    // the server's own CA still lets the check pass.
    TrustOnly({"not a certificate", Server().OtherCaPem().c_str(), Server().CaPem().c_str()});
    std::shared_ptr<Outcome> o;
    const std::string out = CaptureLog([&] { o = Get(Url("trusted", "echo")); });
    EXPECT_EQ(o->status, 200);
    EXPECT_TRUE(o->success);
    EXPECT_NE(out.find("PEM_read_bio_X509 failed...\n"), std::string::npos);
}

TEST_F(Tls, AConnectionCheckedUnderOneListIsNotReusedUnderAnother)
{
    // Changing the trusted list must stop the kept connection from being reused, so each request
    // is checked against the list current when it runs.
    EXPECT_TRUE(Get(Url("trusted", "echo"))->success);
    TrustOnly({Server().OtherCaPem().c_str()});
    EXPECT_FALSE(Get(Url("trusted", "echo"))->success);
    TrustOnly({Server().CaPem().c_str()});
    EXPECT_TRUE(Get(Url("trusted", "echo"))->success);
}

TEST_F(Tls, DownloadsAreCheckedToo)
{
    ks::test::TempFolder folder;
    // The file holds old contents, so a failed download can be shown to leave it untouched.
    const std::string file = folder.Write("kept.bin", "old contents");
    std::shared_ptr<Outcome> o = RunRequest([&](KS_HttpRequester* r) {
        return r->DownloadBinary(file.c_str(), Url("untrusted", "").c_str(), "gen/1000");
    });
    EXPECT_EQ(o->status, 0);
    EXPECT_FALSE(o->success);
    EXPECT_EQ(ReadFile(file), "old contents");

    std::shared_ptr<Outcome> good = RunRequest([&](KS_HttpRequester* r) {
        return r->DownloadBinary(file.c_str(), Url("trusted", "").c_str(), "gen/1000");
    });
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(ReadFile(file).size(), 1000u);
}
