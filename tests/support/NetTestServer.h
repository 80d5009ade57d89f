// The fixture server of the network tests, as a test executable sees it: its listeners, a
// control call that does not go through the code under test, and its test certificates.
#pragma once
#include <map>
#include <string>

namespace ks::test {

class NetTestServer {
public:
    // Read once from the folder that KELVRA_NET_SERVER names (set by kelvra_use_net_server).
    static const NetTestServer& Get();

    // False when the run has no server; Error() says why.
    bool Ready() const { return m_Ready; }
    const std::string& Error() const { return m_Error; }

    // Listeners: "plain", "trusted", "untrusted", "wronghost", "silent". 0 when unknown.
    int Port(const std::string& listener) const;
    // "http://127.0.0.1:<port>/" for "plain", "https://..." for the others, then path.
    std::string Url(const std::string& listener, const std::string& path = "") const;

    // One GET of pathAndQuery over a fresh HTTP/1.0 connection to the plain listener, made
    // with plain sockets; the answer's body, or "" when the call fails.
    std::string Control(const std::string& pathAndQuery) const;

    // PEM text of the CA that issued the trusted and wrong-host certificates, and of the
    // other one (untrusted).
    const std::string& CaPem() const { return m_CaPem; }
    const std::string& OtherCaPem() const { return m_OtherCaPem; }
    // The served folder (Windows form): a file put at FilesDir()/x is served as /file/x.
    const std::string& FilesDir() const { return m_FilesDir; }

    // Percent-encodes text for a query value.
    static std::string Escape(const std::string& text);

private:
    NetTestServer();

    bool m_Ready = false;
    std::string m_Error;
    std::map<std::string, int> m_Ports;
    std::string m_CaPem;
    std::string m_OtherCaPem;
    std::string m_FilesDir;
};

}  // namespace ks::test
