// The internet cores beside plain code: an HTTP GET of 100 MB from a
// loopback server through MHTTPClient and through libcurl alone, and
// 1,000 round trips of 100 bytes through MSocket and through plain
// POSIX calls.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "frontend/internet/http_client.h"
#include "frontend/internet/socket_core.h"
#include "tests/internet/loopback_server.h"

using namespace kovawin::internet;
using kova_test::LoopbackConnection;
using kova_test::LoopbackServer;

namespace {

// 100 × 2^20 = 104,857,600 bytes, shared by the server's body, the length check and the throughput
// figures.
constexpr std::size_t body_size = 100u << 20;
constexpr int round_trips = 1000;

// Serves the same 100 MB body to every request on one connection.
LoopbackServer::Conversation bulk_server() {
  // Each pass of the outer loop answers one request: the outer read takes the request line, the
  // inner loop reads the headers up to the blank line that ends them. The conversation ends when
  // no further request line can be read.
  return [](LoopbackConnection& c) {
    // Static, so the body is built once and reused by the servers of both HTTP benchmarks.
    static const std::string body(body_size, 'k');
    std::string line;
    while (c.read_line(line)) {
      while (c.read_line(line) && !line.empty()) {
      }
      // Content-Length tells the client where the body ends, so the connection can stay open for
      // the next request.
      c.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n");
      c.write(body);
    }
  };
}

// libcurl takes a return value other than the number of bytes offered as a write error and stops
// the transfer, so the full size × count is returned.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void BM_HttpGetComponent(benchmark::State& state) {
  LoopbackServer server(bulk_server());
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bulk";
  {
    MHTTPClient client;
    client.get(url);  // the first transfer warms the server's pages and the connection
    for (auto _ : state) {
      HttpResult result = client.get(url);
      if (result.body.size() != body_size) state.SkipWithError("short body");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}

// The body is dropped as it arrives, while the component's result holds all of it, so the gap
// between the two includes the cost of storing it.
void BM_HttpGetCurl(benchmark::State& state) {
  LoopbackServer server(bulk_server());
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bulk";
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_perform(h);  // as above, untimed
  // Reusing one handle lets libcurl keep the connection of the untimed transfer.
  for (auto _ : state) curl_easy_perform(h);
  curl_easy_cleanup(h);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body_size));
}

void BM_SocketRoundTripsComponent(benchmark::State& state) {
  SocketTask task;
  MSocket listener(task), client(task), server(task);
  int result = 0, accepted = 0;
  listener.listen(result);
  // One thread can play both ends: the kernel completes the connection from the listen queue,
  // before accept is called. Listening must come first, as it supplies the port.
  client.open("127.0.0.1", listener.port, result);
  listener.accept(accepted);
  server.set_handle(accepted);
  const std::string message(100, 'm');
  std::string data;
  for (auto _ : state) {
    for (int i = 0; i < round_trips; ++i) {
      client.send(message, result);
      // TCP keeps no message boundaries, so the 100 bytes may come in pieces, such as 60 and then
      // 40; the loop adds up the sizes until all are in.
      for (std::size_t got = 0; got < message.size(); got += data.size()) server.receive(4096, data);
      server.send(message, result);
      for (std::size_t got = 0; got < message.size(); got += data.size()) client.receive(4096, data);
    }
  }
}

void BM_SocketRoundTripsPosix(benchmark::State& state) {
  SocketTask task;
  MSocket listener(task);
  int result = 0;
  listener.listen(result);
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address must be in network byte order.
  address.sin_port = htons(static_cast<std::uint16_t>(listener.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int server = ::accept(listener.socketHandle, nullptr, nullptr);
  char message[100] = {};
  char buffer[4096];
  for (auto _ : state) {
    for (int i = 0; i < round_trips; ++i) {
      ::send(client, message, sizeof message, 0);
      // The client sends nothing more until it is answered, so this never reads into the next
      // message.
      for (std::size_t got = 0; got < sizeof message;) got += static_cast<std::size_t>(::recv(server, buffer, sizeof buffer, 0));
      ::send(server, message, sizeof message, 0);
      for (std::size_t got = 0; got < sizeof message;) got += static_cast<std::size_t>(::recv(client, buffer, sizeof buffer, 0));
    }
  }
  ::close(client);
  ::close(server);
}

// A fixed count of 5 bounds each run to 500 MB of timed transfer.
BENCHMARK(BM_HttpGetComponent)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HttpGetCurl)->Unit(benchmark::kMillisecond)->Iterations(5);
// One iteration is 1,000 round trips, so the milliseconds reported also read as microseconds per
// round trip.
BENCHMARK(BM_SocketRoundTripsComponent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketRoundTripsPosix)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
