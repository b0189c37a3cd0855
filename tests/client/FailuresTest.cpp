// Whatever goes wrong with a server elsewhere is one line that says who answered what.
#include "tests/client/Hosting.h"
#include "tests/support/Golden.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace cim {
namespace {

ClientOptions OptionsFor(const std::string &url) {
    ClientOptions options;
    options.url = url;
    return options;
}

Outcome Quarnel(const std::vector<std::string> &arguments) { return RunToEnd(BinFolder() + "/quarnel", arguments); }

Status Ask(const ClientOptions &options) {
    std::string error;
    const auto connection = Connect(options, &error);
    if (connection == nullptr) return {CMPI_RC_ERR_FAILED, error};
    return connection->EnumerateInstances("root/cimv2", "CIM_Thing").status;
}

// A server that takes one connection and closes it once something has been asked.
class HangsUp {
public:
    HangsUp() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto *const general = reinterpret_cast<sockaddr *>(&address);
        EXPECT_TRUE(bind(handle, general, size) == 0 && getsockname(handle, general, &size) == 0);
        EXPECT_EQ(listen(handle, 1), 0);
        url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        peer = std::thread([this] {
            const int connection = accept(handle, nullptr, nullptr);
            char request[16];
            (void)recv(connection, request, sizeof request, 0);
            const linger hard{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            close(connection);
        });
    }
    ~HangsUp() {
        peer.join();
        close(handle);
    }
    HangsUp(const HangsUp &) = delete;
    HangsUp &operator=(const HangsUp &) = delete;

    std::string url;

private:
    const int handle = socket(AF_INET, SOCK_STREAM, 0);
    std::thread peer;
};

TEST(ClientFailures, AUrlThatNamesNoServerIsRefusedBeforeAnythingIsSent) {
    for (const char *url : {"", "server", "ftp://server", "http://", "http://server/root", "http://server:70000",
                            "http://server?x=1", "https://server#part"}) {
        EXPECT_EQ(Ask(OptionsFor(url)).message,
                  std::string("--url ") + url + ": not of the form http(s)://host[:port]");
    }
    EXPECT_EQ(Ask(OptionsFor("http://root:secret@server")).message,
              "--url: a URL is no place for a user or a password: use QUARNEL_USER and QUARNEL_PASSWORD, or ~/.netrc");
}

TEST(ClientFailures, NobodyThere) {
    Status status = Ask(OptionsFor("http://no-such-host.invalid"));
    EXPECT_EQ(status.rc, kNoAnswer);
    EXPECT_EQ(status.message, "http://no-such-host.invalid: no such host");

    const std::string gone = Answering(CimAnswer("")).Url();
    EXPECT_EQ(Ask(OptionsFor(gone)).message, gone + ": connection refused");
}

TEST(ClientFailures, AServerThatHangsUp) {
    const HangsUp server;
    EXPECT_EQ(Ask(OptionsFor(server.url)).message,
              server.url + ": it closed the connection before its answer was complete");
}

TEST(ClientFailures, AServerThatDoesNotAnswerInTime) {
    std::mutex mutex;
    std::condition_variable changed;
    bool over = false;
    const Answering server([&](const wbem::HttpRequest &) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return over; });
        return CimAnswer("");
    });
    ClientOptions options = OptionsFor(server.Url());
    options.timeout = std::chrono::milliseconds(250);
    EXPECT_EQ(Ask(options).message, server.Url() + ": timed out after 0.25 s");

    // All answers together: the first comes, the second does not, and there is no time left to ask for a third.
    bool first = true;
    const Answering once([&](const wbem::HttpRequest &) {
        std::unique_lock lock(mutex);
        if (!std::exchange(first, false)) changed.wait(lock, [&] { return over; });
        return CimAnswer("<IRETURNVALUE></IRETURNVALUE>");
    });
    options.url = once.Url();
    options.timeout = std::chrono::hours(1);
    options.total = std::chrono::milliseconds(500);
    std::string error;
    const auto connection = Connect(options, &error);
    EXPECT_EQ(connection->EnumerateInstances("root/cimv2", "CIM_Thing").status.message, "");
    for (int more = 0; more < 2; ++more) {
        EXPECT_EQ(connection->EnumerateInstances("root/cimv2", "CIM_Thing").status.message,
                  once.Url() + ": timed out after 0.5 s");
    }
    const std::lock_guard lock(mutex);
    over = true;
    changed.notify_all();
}

TEST(ClientFailures, AnswersThatAreNoAnswers) {
    wbem::HttpAnswer refused{
        503, {{"Content-Type", "text/plain; charset=\"utf-8\""}}, "too many connections\nreally\n"};
    wbem::HttpAnswer cimRefused{400, {{"CIMError", "request-not-valid"}, {"Content-Type", "text/html"}}, "<html/>"};
    wbem::HttpAnswer page{200, {{"Content-Type", "text/html"}}, "<html>\n<p>Welcome\n</html>"};
    wbem::HttpAnswer otherXml{200, {}, "<feed/>"};
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<VALUE.REFERENCE>";
    for (int i = 0; i < 5000; ++i) deep += "</VALUE.REFERENCE>";
    const auto instance = [](const std::string &property) {
        return CimAnswer("<IRETURNVALUE><VALUE.NAMEDINSTANCE><INSTANCENAME CLASSNAME=\"C\"></INSTANCENAME>"
                         "<INSTANCE CLASSNAME=\"C\">" +
                         property + "</INSTANCE></VALUE.NAMEDINSTANCE></IRETURNVALUE>");
    };
    const struct {
        wbem::HttpAnswer answer;
        const char *what;
    } cases[] = {
        {refused, "answered 503 Service Unavailable: too many connections"},
        {cimRefused, "answered 400 Bad Request (request-not-valid)"},
        {page, "answered HTML, not CIM-XML: is this the port of a CIM server?"},
        {{200, {}, "\n<!DOCTYPE HTML>\n<html/>"}, "answered HTML, not CIM-XML: is this the port of a CIM server?"},
        {{404, {{"Content-Type", "text/html; charset=utf-8"}}, "<html/>"},
         "answered 404 Not Found in HTML: is this the port of a CIM server?"},
        {{200, {}, "<CIM>\n<p></CIM>"}, "answered what is not XML: line 2: Start-end tags mismatch"},
        {{200, {}, ""}, "answered what is not XML: line 1: No document element found"},
        {otherXml, "answered XML that is not a CIM answer: it has no CIM"},
        {CimAnswer(deep), "answered XML that nests too deeply"},
        {instance("<PROPERTY NAME=\"N\" TYPE=\"uint8\"><VALUE>256</VALUE></PROPERTY>"),
         "answered XML that is not a CIM answer: property N: \"256\" is not of type uint8"},
        {CimAnswer("<ERROR CODE=\"5\" DESCRIPTION=\"CIM_Thing&#10;is unheard of\"/>"),
         "EnumerateInstances of CIM_Thing in root/cimv2: CIM error 5 (The class does not exist): "
         "CIM_Thing is unheard of"},
        {CimAnswer("<ERROR CODE=\"2\"/>"), "EnumerateInstances of CIM_Thing in root/cimv2: CIM error 2 (Access to the "
                                           "resource is not available to the client)"},
        {CimAnswer("<ERROR CODE=\"99\"/>"), "EnumerateInstances of CIM_Thing in root/cimv2: CIM error 99 (unknown)"},
    };
    for (const auto &[answer, what] : cases) {
        const Answering server(answer);
        EXPECT_EQ(Ask(OptionsFor(server.Url())).message, server.Url() + ": " + what);
    }
}

TEST(ClientFailures, TheStatusTellsACimErrorFromNoAnswer) {
    const Answering notFound(CimAnswer("<ERROR CODE=\"6\"/>")), odd(CimAnswer("<ERROR CODE=\"99\"/>"));
    EXPECT_EQ(Ask(OptionsFor(notFound.Url())).rc, CMPI_RC_ERR_NOT_FOUND);
    EXPECT_EQ(Ask(OptionsFor(odd.Url())).rc, CMPI_RC_ERR_FAILED);
    // It is there and says what is wrong with it.
    EXPECT_EQ(Quarnel({"check", "--unreachable", "critical", "--url", odd.Url()}).status, 3);
}

TEST(ClientFailures, WithoutAWholeModelTheFormerRecordingStays) {
    const auto broker = Host(SampleHardware("rack-server.json"));
    std::atomic<int> left{30};
    const Answering failing([&](const wbem::HttpRequest &request) {
        if (left-- > 0) return wbem::Handle(*broker, request);
        return wbem::HttpAnswer{503, {{"Content-Type", "text/plain"}}, "going down\n"};
    });
    const support::TemporaryFolder folder;
    const std::string file = folder.Write("node.json", "precious\n");
    const Outcome outcome = Quarnel({"record", "--url", failing.Url(), "-o", file});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.err.rfind("quarnel: stopped after 30 requests and ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("answered 503 Service Unavailable: going down\n"), std::string::npos) << outcome.err;
    support::ExpectGolden(file, "precious\n");
    std::filesystem::remove(file);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

} // namespace
} // namespace cim
