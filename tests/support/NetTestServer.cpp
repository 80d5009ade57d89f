// Reads the fixture server's ports file and talks to it over plain sockets.
#include "support/NetTestServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ks::test {

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An unopened file gives "", which callers treat as absent.
    return in ? text.str() : std::string();
}

// The value of "key" in the server's flat JSON object: a number or a string (no escapes
// other than \\ and \/ occur in it).
std::string Member(const std::string& json, const std::string& key)
{
    // Matches the first occurrence of the quoted key anywhere in the text. A missing key, colon or
    // value gives "".
    const std::string quoted = "\"" + key + "\"";
    size_t at = json.find(quoted);
    if (at == std::string::npos)
        return "";
    at = json.find(':', at + quoted.size());
    if (at == std::string::npos)
        return "";
    at = json.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string::npos)
        return "";
    std::string value;
    if (json[at] == '"') {
        for (size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] == '\\' && i + 1 < json.size())
                ++i;
            value += json[i];
        }
        return value;
    }
    // A number runs to the next comma or brace, keeping any trailing whitespace: "8080\n}" gives
    // "8080\n", which atoi still reads as 8080.
    const size_t end = json.find_first_of(",}", at);
    return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A Unix path of the server as Wine shows it.
std::string FromUnix(const std::string& path) { return path.empty() ? path : "Z:" + path; }

}  // namespace

const NetTestServer& NetTestServer::Get()
{
    // Built on the first call only. Later calls return the same object, including its error.
    static const NetTestServer server;
    return server;
}

NetTestServer::NetTestServer()
{
    WSADATA data;
    // Winsock must be started before Control can open a socket.
    WSAStartup(MAKEWORD(2, 2), &data);
    const char* folder = std::getenv("KELVRA_NET_SERVER");
    if (!folder || !*folder) {
        m_Error = "KELVRA_NET_SERVER is not set: run the test through CTest (fixture net_server)";
        return;
    }
    const std::string ports = ReadFile(std::string(folder) + "/ports.json");
    if (ports.empty()) {
        m_Error = std::string("no ports.json in ") + folder;
        return;
    }
    // A listener missing from the file gets port 0, which Port reports as unknown.
    for (const char* listener : {"plain", "trusted", "untrusted", "wronghost", "silent"})
        m_Ports[listener] = std::atoi(Member(ports, listener).c_str());
    m_CaPem = ReadFile(FromUnix(Member(ports, "ca")));
    m_OtherCaPem = ReadFile(FromUnix(Member(ports, "otherCa")));
    m_FilesDir = FromUnix(Member(ports, "files"));
    // Only the plain port and the CA text are required. The other listeners may still be 0.
    m_Ready = m_Ports["plain"] > 0 && !m_CaPem.empty();
    if (!m_Ready)
        m_Error = std::string("incomplete ports.json in ") + folder;
}

int NetTestServer::Port(const std::string& listener) const
{
    auto found = m_Ports.find(listener);
    return found == m_Ports.end() ? 0 : found->second;
}

std::string NetTestServer::Url(const std::string& listener, const std::string& path) const
{
    const char* scheme = listener == "plain" ? "http" : "https";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(Port(listener)) + "/" + path;
}

std::string NetTestServer::Control(const std::string& pathAndQuery) const
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return "";
    // A 30-second receive timeout ends the read loop if the server never closes. Whatever arrived
    // by then is kept.
    DWORD timeout = 30000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(Port("plain")));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        // HTTP/1.0 without keep-alive, so the server closes after its reply and recv returning 0
        // ends the loop.
        const std::string request = "GET " + pathAndQuery + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char buffer[4096];
        int n;
        while ((n = recv(s, buffer, sizeof(buffer), 0)) > 0)
            answer.append(buffer, static_cast<size_t>(n));
    }
    closesocket(s);
    // The body follows the first blank line. The status line is not checked, so an error reply's
    // body is returned as well.
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

std::string NetTestServer::Escape(const std::string& text)
{
    // Unreserved characters pass through and every other byte becomes %XX in upper-case hex, one
    // byte at a time: a space gives %20 and "/" gives %2F.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace ks::test
