// Requests as the server sees them, and what the completion reads of the answers.
#include "NetTestUtil.h"

#include "file/KS_Json.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <string_view>

using namespace nettest;
using namespace ks::net;

namespace {

// The echo endpoint's view of a request.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    // Starts at -1, which stays only if ReadEcho never runs: a missing key reads as 0 (see
    // JsonAnswersAreDecodedAndRead), so -1 tells "no echo read" apart from "no body".
    int bodyLength = -1;
    // The "(none)" markers tell a header that never reached the server apart from one sent empty,
    // because the header helper below only overwrites a field when Json_IsExist finds that name.
    std::string userAgent = "(none)";
    std::string acceptEncoding = "(none)";
    std::string contentType = "(none)";
    std::string custom = "(none)";
    std::string raw = "(none)";
    std::string host = "(none)";
    // No marker here: Json_GetString gives "" for a missing key, and
    // ConnectionsAreReusedBetweenRequesters relies on a non-empty value meaning the echo reported
    // a connection.
    std::string connection;
};

// Builds the completion callback that fills seen. Seen is captured by reference, so the caller's
// Seen must stay alive until the callback has run.
Inspect ReadEcho(Seen& seen)
{
    return [&seen](KS_HttpRequester* r) {
        // Moves the cursor to the top of the document first, so the top-level keys below are read
        // from the root and not from a branch left by an earlier read.
        r->Json_GotoTop();
        seen.method = r->Json_GetString("method");
        seen.path = r->Json_GetString("path");
        seen.body = r->Json_GetString("body");
        seen.bodyLength = r->Json_GetInteger("bodyLength");
        seen.connection = r->Json_GetString("connection");
        // Moves the cursor into the "headers" object. If that branch is missing, every header
        // field keeps its "(none)" marker.
        if (r->Json_GotoBranch("headers")) {
            // Reads from the current branch, which is "headers" at this point. Names are looked up
            // in lower case, the form in which the echo's header keys are read here.
            auto header = [r](const char* name, std::string& out) {
                if (r->Json_IsExist(name))
                    out = r->Json_GetString(name);
            };
            header("user-agent", seen.userAgent);
            header("accept-encoding", seen.acceptEncoding);
            header("content-type", seen.contentType);
            header("x-kelvra-test", seen.custom);
            header("x-raw-line", seen.raw);
            header("host", seen.host);
        }
    };
}

// Uses NetTest with its default setup. Tls below passes 1 to get a single worker.
class Requests : public NetTest {};

}  // namespace

TEST_F(Requests, WhatTheServerSees)
{
    // start issues the request on the requester. method, body and bodyLength are what the echo
    // must report for it.
    struct Case {
        const char* name;
        std::function<bool(KS_HttpRequester*)> start;
        const char* method;
        const char* body;
        int bodyLength;
    };
    const std::string echo = Url("plain", "echo/x?q=1");
    // bodyLength is sizeof(kJsonBody) - 1, dropping the terminating NUL. For example, a
    // 3-character body gives sizeof 4 and an expected length of 3.
    const char kJsonBody[] = "{\n\t\"svcCd\": \"DORVA_LAUNCHER\",\n\t\"os\": \"WIN64\"\n}";
    // The last case expects "GET": a null body turns RequestPOST into a GET, while an empty body
    // ("") still goes out as a POST with length 0.
    const Case cases[] = {
        {"GET", [&](KS_HttpRequester* r) { return r->RequestGET(echo.c_str(), nullptr); }, "GET", "", 0},
        {"POST with a body", [&](KS_HttpRequester* r) { return r->RequestPOST(echo.c_str(), "", kJsonBody); },
         "POST", kJsonBody, int(sizeof(kJsonBody) - 1)},
        {"POST with an empty body", [&](KS_HttpRequester* r) { return r->RequestPOST(echo.c_str(), "", ""); },
         "POST", "", 0},
        {"POST with a null body is a GET",
         [&](KS_HttpRequester* r) { return r->RequestPOST(echo.c_str(), "", nullptr); }, "GET", "", 0},
    };
    for (const Case& c : cases) {
        Seen seen;
        std::shared_ptr<Outcome> o = RunRequest(
            [&](KS_HttpRequester* r) {
                // Headers are added before start runs, so they belong to the request that start
                // makes.
                EXPECT_TRUE(r->AddRequestHeader("X-Kelvra-Test", "value 1"));
                EXPECT_TRUE(r->AddRequestHeaderString("X-Raw-Line: as given"));
                // A null value is refused with false and sends nothing. The checks of custom and
                // raw show the other two headers still arrive.
                EXPECT_FALSE(r->AddRequestHeader("X-Ignored", nullptr));  // both parts or nothing
                return c.start(r);
            },
            ReadEcho(seen));
        // ASSERT returns from the whole test, so one unqueued case skips the later cases as well.
        ASSERT_TRUE(o->queued) << c.name;
        EXPECT_EQ(o->status, 200) << c.name;
        EXPECT_TRUE(o->success) << c.name;
        EXPECT_EQ(o->contentType, "application/json") << c.name;
        EXPECT_EQ(seen.method, c.method) << c.name;
        EXPECT_EQ(seen.path, "/echo/x?q=1") << c.name;
        EXPECT_EQ(seen.body, c.body) << c.name;
        EXPECT_EQ(seen.bodyLength, c.bodyLength) << c.name;
        // No user agent is set by default, so the header is absent rather than empty.
        EXPECT_EQ(seen.userAgent, "(none)") << c.name;
        // The encoding setting defaults to "gzip" and is sent as Accept-Encoding.
        EXPECT_EQ(seen.acceptEncoding, "gzip") << c.name;
        EXPECT_EQ(seen.custom, "value 1") << c.name;
        EXPECT_EQ(seen.raw, "as given") << c.name;
        EXPECT_EQ(o->received, 0u) << c.name;  // byte counts are for downloads
        EXPECT_EQ(o->bps, 0) << c.name;
        // At least one receive call happened, and the bytes counted across those calls add up
        // exactly to the stored body.
        EXPECT_GT(o->receiveCalls.load(), 0) << c.name;
        EXPECT_EQ(o->receivedBytes.load(), o->body.size()) << c.name;
    }
}

// A header name, value or line, a user agent, an encoding or an address holding CR, LF or NUL is
// refused whole: nothing of it is sent, the settings stay, and the request goes on without it.
TEST_F(Requests, HeadersWithLineBreaksOrNulAreRefused)
{
    using namespace std::string_view_literals;
    // add tries one refused input. It returns whatever the call reports, and every case must
    // report false.
    struct Case {
        const char* name;
        std::function<bool(KS_HttpRequester*)> add;
    };
    const std::string echo = Url("plain", "echo");
    // The URL tries to end the request line early and append its own headers.
    const std::string injected = echo + " HTTP/1.1\r\nX-Raw-Line: y\r\nX-Kelvra-Test: x";
    // The explicit length 10 keeps the embedded NUL and the 9 bytes after it. Building it from a
    // char* would stop at the NUL and leave a URL that is not refused.
    const std::string nulUrl = echo + std::string("\0/../other", 10);
    ks::test::TempFolder folder;
    const std::string file = folder.File("f.bin");
    // Cases with an embedded NUL use sv literals, because a plain char* would end at the NUL and
    // hide it. The settings cases ignore the requester, since they change global settings.
    const Case cases[] = {
        {"CR LF in a value", [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Kelvra-Test", "x\r\nX-Raw-Line: y"); }},
        {"LF in a value", [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Kelvra-Test", "x\nX-Raw-Line: y"); }},
        {"CR in a value", [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Kelvra-Test", "x\rX-Raw-Line: y"); }},
        {"a second Host", [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Kelvra-Test", "x\r\nHost: other"); }},
        {"NUL in a value",
         [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Kelvra-Test"sv, "x\0X-Raw-Line: y"sv); }},
        {"CR LF in a name", [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Raw-Line: y\r\nX-Kelvra-Test", "x"); }},
        {"NUL in a name", [](KS_HttpRequester* r) { return r->AddRequestHeader("X-Kelvra-Test\0X"sv, "x"sv); }},
        {"CR LF in a line",
         [](KS_HttpRequester* r) { return r->AddRequestHeaderString("X-Kelvra-Test: x\r\nX-Raw-Line: y"); }},
        {"LF in a line", [](KS_HttpRequester* r) { return r->AddRequestHeaderString("X-Kelvra-Test: x\nX-Raw-Line: y"); }},
        {"NUL in a line",
         [](KS_HttpRequester* r) { return r->AddRequestHeaderString("X-Kelvra-Test: x\0X-Raw-Line: y"sv); }},
        {"CR LF in the user agent", [](KS_HttpRequester*) { return HTTP_Set_UserAgent("x\r\nX-Raw-Line: y"); }},
        {"LF in the user agent", [](KS_HttpRequester*) { return HTTP_Set_UserAgent("x\nX-Raw-Line: y"); }},
        {"CR in the user agent", [](KS_HttpRequester*) { return HTTP_Set_UserAgent("x\rX-Raw-Line: y"); }},
        {"NUL in the user agent", [](KS_HttpRequester*) { return HTTP_Set_UserAgent("x\0X-Raw-Line: y"sv); }},
        {"CR LF in the encoding", [](KS_HttpRequester*) { return HTTP_Set_CurlEncoding("gzip\r\nX-Raw-Line: y"); }},
        {"LF in the encoding", [](KS_HttpRequester*) { return HTTP_Set_CurlEncoding("gzip\nX-Raw-Line: y"); }},
        {"NUL in the encoding", [](KS_HttpRequester*) { return HTTP_Set_CurlEncoding("gzip\0X-Raw-Line: y"sv); }},
        {"CR LF in the URL", [&](KS_HttpRequester* r) { return r->RequestGET(injected.c_str(), nullptr); }},
        {"CR LF in the api", [&](KS_HttpRequester* r) { return r->RequestGET(echo.c_str(), "x HTTP/1.1\r\nX-Raw-Line: y"); }},
        {"LF in the api of a POST", [&](KS_HttpRequester* r) { return r->RequestPOST(echo.c_str(), "x\nX-Raw-Line: y", ""); }},
        {"CR LF in the api of a download",
         [&](KS_HttpRequester* r) { return r->DownloadBinary(file.c_str(), echo.c_str(), "x\r\nX-Raw-Line: y"); }},
        {"NUL in the URL", [&](KS_HttpRequester* r) { return r->RequestGET(std::string_view(nulUrl), ""sv); }},
        {"NUL in the api", [&](KS_HttpRequester* r) { return r->DownloadZipped(file.c_str(), std::string_view(echo), "a\0b"sv); }},
    };
    // The Host header the server must see: the loopback address with the plain listener's port.
    // The "a second Host" case must not replace it.
    const std::string host = "127.0.0.1:" + std::to_string(Server().Port("plain"));
    for (const Case& c : cases) {
        Seen seen;
        bool added = true;
        std::string log;
        std::shared_ptr<Outcome> o = RunRequest(
            [&](KS_HttpRequester* r) {
                log = CaptureLog([&] { added = c.add(r); });
                // A clean GET on the same requester follows. It shows the request still goes out
                // after a refusal and that nothing of the refused input rides along.
                return r->RequestGET(echo.c_str(), nullptr);
            },
            ReadEcho(seen));
        EXPECT_FALSE(added) << c.name;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.name << ": " << log;
        EXPECT_NE(log.find("CR, LF or NUL"), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(o->status, 200) << c.name;
        EXPECT_EQ(seen.custom, "(none)") << c.name;
        EXPECT_EQ(seen.raw, "(none)") << c.name;
        EXPECT_EQ(seen.host, host) << c.name;
        EXPECT_EQ(seen.path, "/echo") << c.name;
        EXPECT_EQ(seen.userAgent, "(none)") << c.name;
        EXPECT_EQ(seen.acceptEncoding, "gzip") << c.name;
        // The global settings must be unchanged after a refused set: empty user agent, "gzip"
        // encoding.
        EXPECT_STREQ(HTTP_Get_UserAgent(), "") << c.name;
        EXPECT_STREQ(HTTP_Get_CurlEncoding(), "gzip") << c.name;
        EXPECT_FALSE(Exists(file)) << c.name;
        // Reset anyway, so that a setter which did take a bad value cannot carry it into the next
        // case.
        HTTP_Set_UserAgent("");
        HTTP_Set_CurlEncoding("gzip");
    }
}

TEST_F(Requests, SettingsReachTheWire)
{
    // These are global settings, and they apply to the request made after them.
    HTTP_Set_UserAgent("KelvraTest/1.0");
    HTTP_Set_CurlEncoding("");
    Seen seen;
    std::shared_ptr<Outcome> o = Get(Url("plain", "echo"), ReadEcho(seen));
    EXPECT_EQ(o->status, 200);
    EXPECT_EQ(seen.userAgent, "KelvraTest/1.0");
    EXPECT_STREQ(HTTP_Get_UserAgent(), "KelvraTest/1.0");
    // The empty encoding asks for every encoding the library decodes, and gets them decoded.
    EXPECT_NE(seen.acceptEncoding.find("gzip"), std::string::npos) << seen.acceptEncoding;
    // Both names must appear in the offered encodings.
    EXPECT_NE(seen.acceptEncoding.find("deflate"), std::string::npos) << seen.acceptEncoding;
    // The 500 repeated characters give the compressed endpoint something to shrink. The body must
    // come back as the exact text, showing the response was decoded.
    const std::string text = "every encoding " + std::string(500, 'e');
    std::shared_ptr<Outcome> gz = Get(Url("plain", "gzip?text=" + ks::test::NetTestServer::Escape(text)));
    EXPECT_EQ(gz->status, 200);
    EXPECT_EQ(gz->body, text);
}

TEST_F(Requests, UrlJoiningOnTheWire)
{
    // No scheme: "http://" goes in front. The api joins with one "/".
    const std::string bare = "127.0.0.1:" + std::to_string(Server().Port("plain"));
    // A base with and without a trailing "/" must both give the single "/" in "/echo/api".
    for (const std::string& base : {bare, bare + "/"}) {
        Seen seen;
        std::shared_ptr<Outcome> o = RunRequest([&](KS_HttpRequester* r) { return r->RequestGET(base.c_str(), "echo/api"); },
                                         ReadEcho(seen));
        EXPECT_EQ(o->status, 200) << base;
        EXPECT_EQ(seen.path, "/echo/api") << base;
    }
    // "HTTPS" in capitals is https: it reaches the TLS listener and is checked there.
    std::string upper = Url("trusted", "echo");
    // Swaps the first 5 characters, the scheme of the trusted URL, for capitals.
    upper.replace(0, 5, "HTTPS");
    Seen seen;
    std::shared_ptr<Outcome> o = Get(upper, ReadEcho(seen));
    EXPECT_EQ(o->status, 200);
    EXPECT_EQ(seen.method, "GET");
    // Too short: refused at once, nothing queued.
    EXPECT_FALSE(RunRequest([](KS_HttpRequester* r) { return r->RequestGET("ab:cd", ""); })->queued);
}

TEST_F(Requests, GzipBodiesAreDecoded)
{
    const std::string text = "hello, compressed world " + std::string(2000, 'z');
    std::shared_ptr<Outcome> o = Get(Url("plain", "gzip?text=" + ks::test::NetTestServer::Escape(text)));
    EXPECT_EQ(o->status, 200);
    EXPECT_TRUE(o->success);
    EXPECT_EQ(o->body, text);

    // The status line arrives as 200, but the body cannot be decoded, so the transfer fails while
    // keeping its status.
    std::shared_ptr<Outcome> bad = Get(Url("plain", "bad-encoding"));
    EXPECT_EQ(bad->status, 200);
    EXPECT_FALSE(bad->success);
}

TEST_F(Requests, StatusCodesAreAnswersNotFailures)
{
    // 201 sits beside error codes: each is a complete answer with success true, and its body is
    // still delivered.
    for (int code : {404, 500, 503, 201}) {
        std::shared_ptr<Outcome> o = Get(Url("plain", "status/" + std::to_string(code)));
        EXPECT_EQ(o->status, code);
        EXPECT_TRUE(o->success) << code;
        EXPECT_EQ(o->body, "status " + std::to_string(code));
    }
}

TEST_F(Requests, FailedTransfers)
{
    // A port where nobody listens: no status at all.
    std::shared_ptr<Outcome> refused = Get("http://127.0.0.1:1/echo");
    EXPECT_EQ(refused->status, 0);
    EXPECT_FALSE(refused->success);
    // Body cut short, or the connection reset: the status that arrived, and a failure.
    for (const char* path : {"cut?bytes=5000&after=100", "reset?bytes=5000&after=100"}) {
        std::shared_ptr<Outcome> o = Get(Url("plain", path));
        EXPECT_EQ(o->status, 200) << path;
        EXPECT_FALSE(o->success) << path;
    }
}

TEST_F(Requests, Redirects)
{
    struct Case {
        std::string url;
        int status;
        bool success;
        // The path the echo reports at the end of the chain, checked only for cases that end at
        // 200.
        std::string path;  // where it ended
    };
    const std::string plainEcho = Url("plain", "echo");
    const std::string tlsEcho = Url("trusted", "echo");
    // Redirects are followed at most twice: the third is not followed, and its 302 is reported as
    // the status with success false.
    const Case cases[] = {
        {Url("plain", "redirect/1/echo?x=1"), 200, true, "/echo?x=1"},
        {Url("trusted", "redirect/2/echo"), 200, true, "/echo"},
        {Url("plain", "redirect/3/echo"), 302, false, ""},  // past the limit of 2
        // https never continues in the clear; plain http may go on to https (checked there).
        {Url("trusted", "redirect-url?url=" + ks::test::NetTestServer::Escape(plainEcho)), 302, false, ""},
        {Url("plain", "redirect-url?url=" + ks::test::NetTestServer::Escape(tlsEcho)), 200, true, "/echo"},
        {Url("plain", "redirect-url?url=" + ks::test::NetTestServer::Escape(Url("untrusted", "echo"))), 302,
         false, ""},
    };
    for (const Case& c : cases) {
        Seen seen;
        // Failing cases get an empty Inspect, so seen is read only when the chain ends at the
        // echo.
        std::shared_ptr<Outcome> o = Get(c.url, c.status == 200 ? ReadEcho(seen) : Inspect());
        EXPECT_EQ(o->status, c.status) << c.url;
        EXPECT_EQ(o->success, c.success) << c.url;
        if (c.status == 200) {
            EXPECT_EQ(seen.path, c.path) << c.url;
        }
    }
}

TEST_F(Requests, JsonAnswersAreDecodedAndRead)
{
    const std::string text =
        R"({"patchAddr":"https://p.example/a\/b\u00e9","clientVersion":1234,"big":9007199254740993,)"
        R"("f":2.5,"n":null,"branch":{"inner":{"k":"v"},"second":{"k":"w"}},"list":[1,2]})";
    std::string patch, name, next, second;
    // Preset to -1, so the 0 expected for an absent key and for null comes from the getters and
    // not from the initial value.
    int32_t version = -1, missing = -1, nullInt = -1;
    int64_t big = 0;
    uint64_t bigUnsigned = 0;
    double number = 0;
    float f = 0;
    // Every flag starts opposite to its expected result, so a getter that never ran fails its
    // check.
    bool exists = false, existsNot = true, into = false, intoMissing = true, first = false, nextOk = false;
    std::shared_ptr<Outcome> o = Get(Url("plain", "json?text=" + ks::test::NetTestServer::Escape(text)),
                                     [&](KS_HttpRequester* r) {
                                         r->Json_GotoTop();
                                         patch = r->Json_GetString("patchAddr");
                                         version = r->Json_GetInteger("clientVersion");
                                         missing = r->Json_GetInteger("absent");
                                         nullInt = r->Json_GetInteger("n");
                                         big = r->Json_GetInteger64("big");
                                         bigUnsigned = r->Json_GetUnsignedInteger64("big");
                                         number = r->Json_GetNumber("clientVersion");
                                         f = r->Json_GetFloat("f");
                                         exists = r->Json_IsExist("n");
                                         existsNot = r->Json_IsExistValue("absent");
                                         // The order matters: the failed GotoBranch("nothing")
                                         // leaves the cursor in "branch", so GotoFirstBranch
                                         // enters "inner", GotoNextBranch moves to "second", and
                                         // "k" reads "w".
                                         into = r->Json_GotoBranch("branch");
                                         intoMissing = r->Json_GotoBranch("nothing");
                                         first = r->Json_GotoFirstBranch();
                                         name = r->Json_GetCurrentBranchName();
                                         nextOk = r->Json_GotoNextBranch();
                                         next = r->Json_GetCurrentBranchName();
                                         second = r->Json_GetString("k");
                                     });
    EXPECT_EQ(o->status, 200);
    EXPECT_EQ(patch, "https://p.example/a/b\xC3\xA9");  // standard escapes decoded to UTF-8
    EXPECT_EQ(version, 1234);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(nullInt, 0);
    EXPECT_EQ(big, 9007199254740993LL);
    EXPECT_EQ(bigUnsigned, 9007199254740993ULL);
    EXPECT_DOUBLE_EQ(number, 1234.0);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(existsNot);
    EXPECT_TRUE(into);
    EXPECT_FALSE(intoMissing);  // the cursor stays
    EXPECT_TRUE(first);
    EXPECT_EQ(name, "inner");
    EXPECT_TRUE(nextOk);
    EXPECT_EQ(next, "second");
    EXPECT_EQ(second, "w");
}

TEST_F(Requests, JsonReadersWithoutADocumentOrCursor)
{
    // A requester taken straight from the pool, with no Create and no request made.
    KS_HttpRequester* r = Get_HttpRequesterManager()->New();
    ASSERT_NE(r, nullptr);
    // Without Create there is no document: every reader answers 0, false or empty.
    EXPECT_EQ(r->Json_GetInteger("a"), 0);
    EXPECT_STREQ(r->Json_GetString("a"), "");
    EXPECT_FALSE(r->Json_GotoFirstBranch());
    EXPECT_EQ(r->GetJsonParserRef(), nullptr);
    // Create makes a document, but no branch is current yet.
    ASSERT_TRUE(r->Create());
    // A document without a current branch logs the failed read.
    const std::string log = CaptureLog([&] { EXPECT_STREQ(r->Json_GetString("a"), ""); });
    // The log must be exactly this one line, naming the key that was asked for.
    EXPECT_EQ(log, "[ks::file::KS_Json::GetValue_string] # KS_Json::GetValue_string  No Target : a\n");
    // The requester goes back to the pool, since this test took it directly.
    Get_HttpRequesterManager()->Del(r);
}

TEST_F(Requests, AnswerThatIsNotJsonLeavesAnEmptyDocument)
{
    std::string value = "unset";
    // The body is plain text. Parsing it fails and leaves an empty document, so the read after
    // Json_GotoTop gives "".
    std::shared_ptr<Outcome> o = Get(Url("plain", "status/200?body=plain%20text"), [&](KS_HttpRequester* r) {
        r->Json_GotoTop();
        value = r->Json_GetString("x");
    });
    EXPECT_EQ(o->status, 200);
    EXPECT_EQ(o->body, "plain text");
    EXPECT_EQ(value, "");
}

TEST_F(Requests, ConnectionsAreReusedBetweenRequesters)
{
    // One worker performs both, so the second finds the first one's connection.
    m_Manager->Release();
    m_Manager->Set_ThreadCount(1);
    m_Manager->Init();
    TrustOnly({Server().CaPem().c_str()});
    for (const char* listener : {"plain", "trusted"}) {
        Seen first, second;
        Get(Url(listener, "echo"), ReadEcho(first));
        Get(Url(listener, "echo"), ReadEcho(second));
        EXPECT_FALSE(first.connection.empty()) << listener;
        // The same connection reported for both requests shows the second request reused the first
        // one's connection, over plain and over TLS alike.
        EXPECT_EQ(first.connection, second.connection) << listener;
    }
}
