// The libcurl engine against servers on 127.0.0.1: bodies arrive whole and
// untouched, redirects and errors are judged the program's way, waits sleep,
// and pausing, stalling and cancelling end where they should.
#include "net/http_engine.h"

#include <unistd.h>

#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QtTest>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "net/curl_multi_loop.h"
#include "support/answers.h"
#include "support/files.h"
#include "support/https_server.h"
#include "support/raw_server.h"
#include "support/short_body.h"
#include "support/test_server.h"

Q_DECLARE_METATYPE(trawlbox::RequestOptions)

namespace trawlbox {
namespace {

using Take = HttpTransfer::Take;

const QString kCertDir = QStringLiteral(TRAWLBOX_TEST_CERT_DIR);

// Lets events run until `done`, the way the program waits: the thread
// sleeps until something happens. `between` runs before each sleep. The
// guard only keeps a broken engine from hanging the suite.
bool WaitUntil(const std::function<bool()>& done,
               const std::function<void()>& between = {}) {
  bool expired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] { expired = true; });
  guard.start(30'000);
  while (!done() && !expired) {
    if (between) between();
    if (done()) break;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return done();
}

// Lets events run for a while, sleeping between them.
void LetEventsRun(int ms) {
  bool over = false;
  QTimer::singleShot(ms, [&] { over = true; });
  WaitUntil([&] { return over; });
}

// What a sink took.
struct Taken {
  QByteArray bytes;
  int calls = 0;
};

HttpTransfer::Sink Keep(Taken& taken) {
  return [&taken](const char* data, qsizetype size) {
    ++taken.calls;
    taken.bytes.append(data, size);
    return Take::kTaken;
  };
}

// A finished GET.
struct Fetched {
  QString failure;
  Response head;
  QByteArray body;
  QString final_address;
  bool finished = false;
};

Fetched Fetch(HttpEngine& engine, const QString& address,
              const RequestOptions& options = {}) {
  Taken taken;
  const auto transfer = engine.Get(address, options, Keep(taken));
  Fetched fetched;
  fetched.finished = WaitUntil([&] { return transfer->finished(); });
  fetched.failure = FailureText(*transfer);
  fetched.head = transfer->head();
  fetched.body = taken.bytes;
  fetched.final_address = transfer->head().final_address;
  return fetched;
}

// Holds server threads back until the test is over (or the gate opens), so
// a server stops at once however a test ends.
struct Gate {
  Gate() : open(std::make_shared<std::atomic<bool>>(false)) {}
  ~Gate() { *open = true; }
  std::function<void()> Waiter() const {
    return [open = open] {
      for (int i = 0; i < 3000 && !*open; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
  }
  std::shared_ptr<std::atomic<bool>> open;
};

// Serves `size` bytes of the test pattern at `path`, in pieces of 64 KiB
// made as the server writes them.
void ServePattern(TestServer& server, const std::string& path, size_t size) {
  server.Handle(
      path, [size](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            size, "application/octet-stream",
            [](size_t offset, size_t length, httplib::DataSink& sink) {
              std::string piece(std::min<size_t>(length, 64 * 1024), '\0');
              for (size_t i = 0; i < piece.size(); ++i) {
                piece[i] = PatternByte(offset + i);
              }
              return sink.write(piece.data(), piece.size());
            });
      });
}

// A body of the test pattern as its pieces come: whether each went on
// where the one before it ended.
struct PatternBody {
  void Check(const char* data, qsizetype size) {
    for (qsizetype i = 0; i < size && in_order; ++i) {
      in_order = data[i] == PatternByte(offset + i);
    }
    offset += size;
  }
  quint64 offset = 0;
  bool in_order = true;
};

// An address where nothing listens.
QString DeadAddress() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

void UnsetProxies() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY",
                           "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    qunsetenv(name);
  }
}

}  // namespace

class HttpEngineTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The tests talk to 127.0.0.1 only, whatever proxy the machine has.
    UnsetProxies();
  }

  void DeliversTheBodyAsSent_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("page") << "/page.html" << QByteArray("<html>hi</html>")
                          << QByteArray("text/html; charset=utf-8");
    QTest::newRow("empty") << "/empty" << QByteArray()
                           << QByteArray("text/plain");
    QTest::newRow("binary") << "/blob" << Pattern(300'000)
                            << QByteArray("application/octet-stream");
  }
  void DeliversTheBodyAsSent() {
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    TestServer server;
    server.Serve(path.toStdString(), body.toStdString(), 200,
                 type.toStdString());
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, server.Url(path));
    QVERIFY(fetched.finished);
    QCOMPARE(fetched.failure, QString());
    QCOMPARE(fetched.head.status, 200);
    QCOMPARE(fetched.head.reason, QByteArray("OK"));
    QCOMPARE(fetched.head.content_type, type);
    QCOMPARE(fetched.head.content_length, QByteArray::number(body.size()));
    QCOMPARE(fetched.body, body);
    QCOMPARE(fetched.final_address, server.Url(path));
  }

  // The callback of a transfer's end runs once when it ends by itself, may
  // start another transfer there, and never runs for a cancelled one.
  void OnFinishedRunsOnceForTheTransfersOwnEnd() {
    TestServer server;
    server.Serve("/a", "a", 200, "text/plain");
    server.Serve("/b", "b", 200, "text/plain");
    HttpEngine engine;
    Taken taken;
    int ends = 0;
    std::unique_ptr<HttpTransfer> next;
    const auto a = engine.Get(server.Url("/a"), Keep(taken));
    a->set_on_finished([&] {
      ++ends;
      next = engine.Head(server.Url("/b"));
    });
    QVERIFY(WaitUntil([&] { return next && next->finished(); }));
    QCOMPARE(ends, 1);
    QCOMPARE(FailureText(*next), QString());
    const auto cancelled = engine.Get(server.Url("/b"), Keep(taken));
    cancelled->set_on_finished([&] { ++ends; });
    cancelled->Cancel();
    QCOMPARE(ends, 1);
  }

  void ReportsTheHeadBeforeTheBody() {
    TestServer server;
    Gate gate;
    server.Handle(
        "/slow", ShortBodyHandler(
                     {.announced = 5000, .sent = 100, .stall = gate.Waiter()}));
    HttpEngine engine;
    Taken taken;
    const auto transfer = engine.Get(server.Url("/slow"), Keep(taken));
    QVERIFY(WaitUntil([&] { return transfer->head_in(); }));
    QVERIFY(!transfer->finished());
    QCOMPARE(transfer->head().status, 200);
    QCOMPARE(transfer->head().content_length, QByteArray("5000"));
  }

  void SendsAPlainRequest() {
    TestServer server;
    std::mutex mutex;
    std::string agent;
    std::string encoding;
    server.Handle("/h", [&](const httplib::Request& request,
                            httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex);
      agent = request.get_header_value("User-Agent");
      encoding = request.get_header_value("Accept-Encoding");
      response.set_content("ok", "text/plain");
    });
    HttpEngine engine;
    QCOMPARE(Fetch(engine, server.Url("/h")).failure, QString());
    std::lock_guard<std::mutex> lock(mutex);
    QCOMPARE(agent, std::string("Trawlbox Harvester"));
    QCOMPARE(encoding, std::string("identity"));
  }

  // Each option adds its header and nothing else; without options the
  // request is the plain one. libcurl writes the date.
  void AsksWhatTheOptionsSay_data() {
    QTest::addColumn<RequestOptions>("options");
    QTest::addColumn<QByteArrayList>("lines");
    const QDateTime time(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC);
    QTest::newRow("plain") << RequestOptions() << QByteArrayList();
    QTest::newRow("a range after an ETag")
        << RequestOptions{.from_byte = 1000, .if_range = "\"v1\""}
        << QByteArrayList{"Range: bytes=1000-", "If-Range: \"v1\""};
    QTest::newRow("a copy at hand")
        << RequestOptions{.if_modified_since = time, .if_none_match = "\"e\""}
        << QByteArrayList{"If-Modified-Since: Tue, 05 Mar 2024 06:07:08 GMT",
                          "If-None-Match: \"e\""};
    QTest::newRow("a damaged ETag is left out")
        << RequestOptions{.if_none_match = "\"e\"\r\nX-Evil: 1"}
        << QByteArrayList();
  }
  void AsksWhatTheOptionsSay() {
    QFETCH(RequestOptions, options);
    QFETCH(QByteArrayList, lines);
    std::mutex mutex;
    QByteArray asked;
    RawServer server([&](QTcpSocket& socket, const QByteArray& request) {
      std::lock_guard<std::mutex> lock(mutex);
      asked = request;
      socket.write(Head("2") + "ok");
    });
    HttpEngine engine;
    QCOMPARE(Fetch(engine, server.Url("/f"), options).failure, QString());
    std::lock_guard<std::mutex> lock(mutex);
    QByteArrayList extra;
    for (const QByteArray& line : asked.split('\n')) {
      for (const char* name :
           {"Range:", "If-Range:", "If-Modified-Since:", "If-None-Match:",
            "If-Unmodified-Since:", "If-Match:", "X-Evil"}) {
        if (line.startsWith(name)) extra << line.trimmed();
      }
    }
    QCOMPARE(extra, lines);
  }

  // What a range's answer says it carries.
  void ContentRanges_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<qint64>("first");  // -1: none
    QTest::addColumn<qint64>("total");  // -1: not known
    QTest::newRow("rest") << QByteArray("bytes 500-999/1000") << 500ll
                          << 1000ll;
    QTest::newRow("total unknown") << QByteArray("bytes 5-9/*") << 5ll << -1ll;
    QTest::newRow("past 32 bits")
        << QByteArray("bytes 4294967296-5000000000/5000000001") << 4294967296ll
        << 5000000001ll;
    QTest::newRow("not satisfiable")
        << QByteArray("bytes */10") << -1ll << -1ll;
    QTest::newRow("last before first")
        << QByteArray("bytes 9-5/10") << -1ll << -1ll;
    QTest::newRow("beyond the total")
        << QByteArray("bytes 0-10/10") << -1ll << -1ll;
  }
  void ContentRanges() {
    QFETCH(QByteArray, header);
    QFETCH(qint64, first);
    QFETCH(qint64, total);
    const std::optional<ByteRange> range = ParseContentRange(header);
    QCOMPARE(range ? range->first : -1, first);
    QCOMPARE(range && range->total ? *range->total : -1, total);
  }

  void LeavesEncodedBodiesAlone() {
    // Not even valid gzip: nothing may try to unpack it.
    const QByteArray body = QByteArray("\x1f\x8b\x08\x00", 4) + Pattern(5000);
    RawServer server([&](QTcpSocket& socket) {
      socket.write(
          "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n"
          "Content-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
          body);
    });
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, server.Url("/packed"));
    QCOMPARE(fetched.failure, QString());
    QCOMPARE(fetched.head.content_length, QByteArray::number(body.size()));
    QCOMPARE(fetched.body, body);
  }

  void ReusesOneConnection() {
    TestServer server;
    server.server().set_keep_alive_max_count(100);
    std::mutex mutex;
    std::set<int> client_ports;
    server.Handle("/n", [&](const httplib::Request& request,
                            httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex);
      client_ports.insert(request.remote_port);
      response.set_content("n", "text/plain");
    });
    HttpEngine engine;
    for (int i = 0; i < 20; ++i) {
      QCOMPARE(Fetch(engine, server.Url("/n")).failure, QString());
    }
    QCOMPARE(server.Requests("/n"), 20);
    std::lock_guard<std::mutex> lock(mutex);
    QCOMPARE(client_ports.size(), size_t{1});
  }

  // A head alone: its status and type, no body, and the connection kept
  // for the GET after it; an error status is a failure as for a GET.
  void AsksForTheHeadAlone() {
    TestServer server;
    server.server().set_keep_alive_max_count(100);
    std::mutex mutex;
    std::set<int> client_ports;
    std::vector<std::string> methods;
    server.Handle("/README", [&](const httplib::Request& request,
                                 httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex);
      client_ports.insert(request.remote_port);
      methods.push_back(request.method);
      response.set_content(std::string(5000, 'r'), "text/plain");
    });
    HttpEngine engine;
    const auto head = engine.Head(server.Url("/README"));
    QVERIFY(WaitUntil([&] { return head->finished(); }));
    QCOMPARE(FailureText(*head), QString());
    QCOMPARE(head->head().status, 200);
    QCOMPARE(head->head().content_type, QByteArray("text/plain"));
    QCOMPARE(head->body_bytes(), 0);
    const auto missing = engine.Head(server.Url("/gone"));
    QVERIFY(WaitUntil([&] { return missing->finished(); }));
    QVERIFY(FailureText(*missing).startsWith("HTTP 404"));
    QCOMPARE(Fetch(engine, server.Url("/README")).body, QByteArray(5000, 'r'));
    std::lock_guard<std::mutex> lock(mutex);
    QCOMPARE(methods, std::vector<std::string>({"HEAD", "GET"}));
    QCOMPARE(client_ports.size(), size_t{1});
  }

  void RunsTransfersSideBySide() {
    TestServer server;
    constexpr int kCount = 6;
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kCount; ++i) {
      bodies.push_back(Pattern(200'000 + i).sliced(i));
      server.Serve("/part" + std::to_string(i), bodies.back().toStdString(),
                   200, "application/octet-stream");
    }
    HttpEngine engine;
    std::vector<Taken> taken(kCount);
    std::vector<std::unique_ptr<HttpTransfer>> transfers;
    for (int i = 0; i < kCount; ++i) {
      transfers.push_back(engine.Get(
          server.Url(QStringLiteral("/part%1").arg(i)), Keep(taken[i])));
    }
    QVERIFY(WaitUntil([&] {
      for (const auto& transfer : transfers) {
        if (!transfer->finished()) return false;
      }
      return true;
    }));
    for (int i = 0; i < kCount; ++i) {
      QCOMPARE(FailureText(*transfers[i]), QString());
      QCOMPARE(taken[i].bytes, bodies[i]);
    }
  }

  void FollowsRedirects_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("failure");
    QTest::newRow("one") << 1 << false << QString();
    QTest::newRow("three, relative") << 3 << true << QString();
    QTest::newRow("ten") << 10 << false << QString();
    QTest::newRow("eleven")
        << 11 << false << "Too many redirects (more than 10)";
  }
  void FollowsRedirects() {
    QFETCH(int, hops);
    QFETCH(bool, relative);
    QFETCH(QString, failure);
    TestServer server;
    server.Serve("/r0", "the end");
    const int statuses[] = {301, 302, 303, 307, 308};
    for (int hop = 1; hop <= hops; ++hop) {
      const std::string next = "/r" + std::to_string(hop - 1);
      const std::string location =
          relative ? next : server.Url().toStdString() + next;
      const int status = statuses[hop % 5];
      server.Handle("/r" + std::to_string(hop),
                    [location, status](const httplib::Request&,
                                       httplib::Response& response) {
                      response.status = status;
                      response.set_header("Location", location);
                      response.set_content("moved along", "text/html");
                    });
    }
    HttpEngine engine;
    const Fetched fetched =
        Fetch(engine, server.Url(QStringLiteral("/r%1").arg(hops)));
    QCOMPARE(fetched.failure, failure);
    QVERIFY(!fetched.body.contains("moved"));
    if (failure.isEmpty()) {
      QCOMPARE(fetched.body, QByteArray("the end"));
      QCOMPARE(fetched.head.status, 200);
      QCOMPARE(fetched.final_address, server.Url("/r0"));
      QCOMPARE(server.Requests("/r0"), 1);
    } else {
      QCOMPARE(server.Requests("/r0"), 0);
    }
  }

  void RefusesRedirects_data() {
    QTest::addColumn<QString>("location");  // empty: no Location at all
    QTest::addColumn<QString>("failure");   // a part of the failure
    QTest::newRow("to ftp") << "ftp://127.0.0.1/file"
                            << "refused";
    QTest::newRow("to a file") << "file:///etc/passwd"
                               << "refused";
    QTest::newRow("to ftp, its password not shown")
        << "ftp://alice:s3cret@127.0.0.1/file"
        << "Redirect to ftp://alice:***@127.0.0.1/file refused";
    QTest::newRow("to nowhere") << QString() << "without a Location";
    QTest::newRow("to a dead host") << DeadAddress() << "connect";
  }
  void RefusesRedirects() {
    QFETCH(QString, location);
    QFETCH(QString, failure);
    TestServer server;
    server.Handle("/go", [location](const httplib::Request&,
                                    httplib::Response& response) {
      response.status = 302;
      if (!location.isEmpty()) {
        response.set_header("Location", location.toStdString());
      }
      response.set_content("moved along", "text/html");
    });
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, server.Url("/go"));
    QVERIFY(fetched.finished);
    QVERIFY2(fetched.failure.contains(failure, Qt::CaseInsensitive),
             qPrintable(fetched.failure));
    QCOMPARE(fetched.body, QByteArray());
  }

  // A password in the address goes to its own origin, host name and port,
  // and never to another, whatever the Location says.
  void CarriesThePasswordToItsOriginOnly_data() {
    QTest::addColumn<QString>("location");  // {here}, {there}: the ports
    QTest::addColumn<bool>("there");        // lands on the other server
    QTest::addColumn<bool>("carried");
    QTest::newRow("relative") << "/landing" << false << true;
    QTest::newRow("absolute, same origin")
        << "http://127.0.0.1:{here}/landing" << false << true;
    QTest::newRow("another port")
        << "http://127.0.0.1:{there}/landing" << true << false;
    QTest::newRow("another host name")
        << "http://localhost:{here}/landing" << false << false;
    QTest::newRow("another port, a password of its own")
        << "http://alice:s3cret@127.0.0.1:{there}/landing" << true << false;
  }
  void CarriesThePasswordToItsOriginOnly() {
    QFETCH(QString, location);
    QFETCH(bool, there);
    QFETCH(bool, carried);
    TestServer here, other;
    std::mutex mutex;
    QStringList seen;  // the Authorization each landing came with
    for (TestServer* server : {&here, &other}) {
      server->Handle("/landing", [&](const httplib::Request& request,
                                     httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex);
        seen << QString::fromStdString(
            request.get_header_value("Authorization"));
        response.set_content("arrived", "text/plain");
      });
    }
    const QString port = here.Url().section(':', -1);
    location.replace("{here}", port)
        .replace("{there}", other.Url().section(':', -1));
    here.Handle("/go",
                [&](const httplib::Request&, httplib::Response& response) {
                  response.status = 302;
                  response.set_header("Location", location.toStdString());
                });
    HttpEngine engine;
    const Fetched fetched =
        Fetch(engine, "http://alice:s3cret@127.0.0.1:" + port + "/go");
    QCOMPARE(fetched.failure, QString());
    QCOMPARE(other.Requests("/landing"), there ? 1 : 0);
    std::lock_guard<std::mutex> lock(mutex);
    QCOMPARE(seen, QStringList(carried ? "Basic YWxpY2U6czNjcmV0" : ""));
  }

  void RedirectsBetweenSchemes_data() {
    QTest::addColumn<bool>("from_https");
    QTest::addColumn<QString>("failure");
    QTest::newRow("http to https") << false << QString();
    QTest::newRow("https to http")
        << true << "Redirect from https to http refused: ";
  }
  void RedirectsBetweenSchemes() {
    QFETCH(bool, from_https);
    QFETCH(QString, failure);
    TestServer plain;
    HttpsServer secure((kCertDir + "/server.pem").toStdString(),
                       (kCertDir + "/server.key").toStdString());
    QVERIFY(secure.valid());
    const auto moved_to = [](const QString& target) {
      return [target = target.toStdString()](const httplib::Request&,
                                             httplib::Response& response) {
        response.status = 302;
        response.set_header("Location", target);
        response.set_content("moved along", "text/html");
      };
    };
    const auto page = [](const httplib::Request&, httplib::Response& response) {
      response.set_content("arrived", "text/plain");
    };
    plain.Handle("/page", page);
    secure.Handle("/page", page);
    plain.Handle("/go", moved_to(secure.Url("/page")));
    secure.Handle("/go", moved_to(plain.Url("/page")));
    HttpEngine engine;
    engine.set_ca_file(kCertDir + "/ca.pem");
    const Fetched fetched =
        Fetch(engine, from_https ? secure.Url("/go") : plain.Url("/go"));
    QVERIFY2(fetched.failure.startsWith(failure), qPrintable(fetched.failure));
    if (failure.isEmpty()) {
      QCOMPARE(fetched.body, QByteArray("arrived"));
      QCOMPARE(fetched.final_address, secure.Url("/page"));
    } else {
      QCOMPARE(fetched.body, QByteArray());
      QCOMPARE(plain.Requests("/page"), 0);
    }
  }

  void FailsOnErrorStatuses_data() {
    QTest::addColumn<QByteArray>("status_line");
    QTest::addColumn<int>("page_size");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure");
    QTest::newRow("400, no Location") << QByteArray("HTTP/1.1 400 Bad Request")
                                      << 100 << 400 << "HTTP 400 Bad Request";
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found") << 100 << 404
                         << "HTTP 404 Not Found";
    QTest::newRow("500") << QByteArray("HTTP/1.1 500 Internal Server Error")
                         << 100 << 500 << "HTTP 500 Internal Server Error";
    QTest::newRow("no reason")
        << QByteArray("HTTP/1.1 418 ") << 100 << 418 << "HTTP 418";
    QTest::newRow("big error page") << QByteArray("HTTP/1.1 403 Forbidden")
                                    << 2'000'000 << 403 << "HTTP 403 Forbidden";
  }
  void FailsOnErrorStatuses() {
    QFETCH(QByteArray, status_line);
    QFETCH(int, page_size);
    QFETCH(int, status);
    QFETCH(QString, failure);
    RawServer server([&](QTcpSocket& socket) {
      socket.write(status_line + "\r\nContent-Type: text/html\r\n" +
                   "Content-Length: " + QByteArray::number(page_size) +
                   "\r\n\r\n" + QByteArray(page_size, 'e'));
    });
    HttpEngine engine;
    Taken taken;
    const auto transfer = engine.Get(server.Url("/missing"), Keep(taken));
    QVERIFY(WaitUntil([&] { return transfer->head_in(); }));
    QCOMPARE(transfer->head().status, status);
    QVERIFY(WaitUntil([&] { return transfer->finished(); }));
    QCOMPARE(FailureText(*transfer), failure);
    QCOMPARE(transfer->head().content_type, QByteArray("text/html"));
    QCOMPARE(taken.calls, 0);
    QCOMPARE(transfer->body_bytes(), 0);
  }

  void VerifiesCertificates_data() {
    QTest::addColumn<bool>("trust_test_ca");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("failure");  // a part of the failure
    QTest::newRow("system store") << false << "127.0.0.1"
                                  << "certificate";
    QTest::newRow("test authority") << true << "127.0.0.1" << QString();
    QTest::newRow("name not in the certificate") << true << "localhost"
                                                 << "localhost";
  }
  void VerifiesCertificates() {
    QFETCH(bool, trust_test_ca);
    QFETCH(QString, host);
    QFETCH(QString, failure);
    HttpsServer server((kCertDir + "/server.pem").toStdString(),
                       (kCertDir + "/server.key").toStdString());
    QVERIFY(server.valid());
    server.Handle("/secret",
                  [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("secret", "text/plain");
                  });
    HttpEngine engine;
    if (trust_test_ca) engine.set_ca_file(kCertDir + "/ca.pem");
    const Fetched fetched = Fetch(engine, server.Url("/secret", host));
    if (failure.isEmpty()) {
      QCOMPARE(fetched.failure, QString());
      QCOMPARE(fetched.body, QByteArray("secret"));
    } else {
      QVERIFY2(fetched.failure.contains(failure), qPrintable(fetched.failure));
      QCOMPARE(fetched.body, QByteArray());
    }
  }

  void FailsWhenDataStops_data() {
    QTest::addColumn<int>("stall_ms");
    QTest::addColumn<int>("sent");  // body bytes before the silence
    QTest::addColumn<QString>("failure");
    QTest::newRow("no head") << 1000 << -1 << "No data received for 1 second";
    QTest::newRow("no head, two seconds")
        << 2000 << -1 << "No data received for 2 seconds";
    QTest::newRow("body stops")
        << 1000 << 1000 << "No data received for 1 second";
  }
  void FailsWhenDataStops() {
    QFETCH(int, stall_ms);
    QFETCH(int, sent);
    QFETCH(QString, failure);
    TestServer server;
    Gate gate;
    if (sent < 0) {
      server.Handle("/quiet",
                    [wait = gate.Waiter()](const httplib::Request&,
                                           httplib::Response&) { wait(); });
    } else {
      server.Handle("/quiet",
                    ShortBodyHandler({.announced = 5000,
                                      .sent = static_cast<size_t>(sent),
                                      .stall = gate.Waiter()}));
    }
    HttpEngine engine;
    engine.set_stall_timeout_ms(stall_ms);
    Taken taken;
    const auto transfer = engine.Get(server.Url("/quiet"), Keep(taken));
    QVERIFY(WaitUntil([&] { return transfer->finished(); }));
    QCOMPARE(FailureText(*transfer), failure);
    QCOMPARE(transfer->body_bytes(), qMax(sent, 0));
    QCOMPARE(taken.bytes.size(), qMax(sent, 0));
  }

  // The stall time counts from the last data, not from the start.
  void ABodySlowerThanTheStallTimeSucceeds() {
    constexpr int kPieces = 15;
    TestServer server;
    server.Handle("/trickle", [](const httplib::Request&,
                                 httplib::Response& response) {
      response.set_content_provider(
          kPieces, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write("t", 1);
          });
    });
    HttpEngine engine;
    engine.set_stall_timeout_ms(500);
    const Fetched fetched = Fetch(engine, server.Url("/trickle"));
    QCOMPARE(fetched.failure, QString());
    QCOMPARE(fetched.body, QByteArray(kPieces, 't'));
  }

  // The interim answer comes alone, so a head taken from it would show.
  void AnInterimAnswerIsNotTheHead_data() {
    QTest::addColumn<QByteArray>("interim");
    QTest::addColumn<QByteArray>("type");  // of the final answer
    QTest::newRow("early hints")
        << QByteArray(
               "HTTP/1.1 103 Early Hints\r\n"
               "Link: </style.css>; rel=preload\r\n\r\n")
        << QByteArray("text/html");
    QTest::newRow("early hints with a type the answer lacks")
        << QByteArray(
               "HTTP/1.1 103 Early Hints\r\n"
               "Content-Type: text/css\r\n\r\n")
        << QByteArray();
  }
  void AnInterimAnswerIsNotTheHead() {
    QFETCH(QByteArray, interim);
    QFETCH(QByteArray, type);
    RawServer server([&](QTcpSocket& socket) {
      socket.write(interim);
      socket.waitForBytesWritten(1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n";
      if (!type.isEmpty()) answer += "Content-Type: " + type + "\r\n";
      socket.write(answer + "Connection: close\r\n\r\nfinal");
    });
    HttpEngine engine;
    Taken taken;
    const auto transfer = engine.Get(server.Url("/hinted"), Keep(taken));
    QVERIFY(WaitUntil([&] { return transfer->head_in(); }));
    QCOMPARE(transfer->head().status, 200);
    QCOMPARE(transfer->head().reason, QByteArray("OK"));
    QCOMPARE(transfer->head().content_type, type);
    QCOMPARE(transfer->head().content_length, QByteArray("5"));
    QVERIFY(WaitUntil([&] { return transfer->finished(); }));
    QCOMPARE(FailureText(*transfer), QString());
    QCOMPARE(taken.bytes, QByteArray("final"));
  }

  void PausingIsNotStalling() {
    TestServer server;
    const QByteArray body = Pattern(10'000);
    server.Serve("/paused", body.toStdString(), 200, "text/plain");
    HttpEngine engine;
    engine.set_stall_timeout_ms(1000);
    QByteArray bytes;
    bool pause = true;
    const auto transfer = engine.Get(server.Url("/paused"),
                                     [&](const char* data, qsizetype size) {
                                       if (std::exchange(pause, false))
                                         return Take::kPause;
                                       bytes.append(data, size);
                                       return Take::kTaken;
                                     });
    QVERIFY(WaitUntil([&] { return transfer->paused(); }));
    const qint64 wakeups = engine.wakeups();
    LetEventsRun(2500);
    // A paused transfer leaves its socket alone: the wait slept.
    QVERIFY2(engine.wakeups() - wakeups < 20,
             qPrintable(QString::number(engine.wakeups() - wakeups)));
    QVERIFY(!transfer->finished());
    transfer->Resume();
    QVERIFY(WaitUntil([&] { return transfer->finished(); }));
    QCOMPARE(FailureText(*transfer), QString());
    QCOMPARE(bytes, body);
  }

  void PausesOnTheLastPiece() {
    TestServer server;
    server.Serve("/small", "a small body", 200, "text/plain");
    HttpEngine engine;
    Taken taken;
    int calls = 0;
    const auto transfer =
        engine.Get(server.Url("/small"), [&](const char* data, qsizetype size) {
          if (++calls == 1) return Take::kPause;
          return Keep(taken)(data, size);
        });
    QVERIFY(WaitUntil([&] { return transfer->paused(); }));
    QCOMPARE(transfer->body_bytes(), 0);
    transfer->Resume();
    QVERIFY(WaitUntil([&] { return transfer->finished(); }));
    QCOMPARE(FailureText(*transfer), QString());
    QCOMPARE(taken.bytes, QByteArray("a small body"));
    QCOMPARE(calls, 2);
    QCOMPARE(transfer->body_bytes(), 12);
  }

  void DeliversAPausedBodyOnceInOrder() {
    constexpr size_t kSize = 50 * 1024 * 1024;
    TestServer server;
    ServePattern(server, "/big", kSize);
    HttpEngine engine;
    PatternBody body;
    bool same_again = true;
    qsizetype largest = 0;
    int pauses = 0;
    QByteArray refused;
    const auto transfer =
        engine.Get(server.Url("/big"), [&](const char* data, qsizetype size) {
          largest = qMax(largest, size);
          if (!refused.isEmpty()) {
            same_again = same_again && size == refused.size() &&
                         std::memcmp(data, refused.constData(), size) == 0;
            refused.clear();
          } else if ((++pauses) % 2 == 1) {
            // Every other piece is turned down once.
            refused = QByteArray(data, size);
            return Take::kPause;
          }
          body.Check(data, size);
          return Take::kTaken;
        });
    QVERIFY(WaitUntil([&] { return transfer->finished(); },
                      [&] {
                        if (transfer->paused()) transfer->Resume();
                      }));
    QCOMPARE(FailureText(*transfer), QString());
    QCOMPARE(body.offset, quint64{kSize});
    QCOMPARE(transfer->body_bytes(), qint64{kSize});
    QVERIFY(body.in_order);
    QVERIFY(same_again);
    QVERIFY(pauses > 100);
    QVERIFY(largest <= HttpTransfer::kMaxPieceBytes);
  }

  // A body that comes faster than it is taken still lets the event loop
  // turn: a pass of libcurl hands on its share of bytes and no more, and
  // the transfer goes on at the next turn, whole and in order.
  void AFastBodyLetsTheEventLoopTurn() {
    constexpr size_t kSize = 64 * 1024 * 1024;
    TestServer server;
    ServePattern(server, "/big", kSize);
    HttpEngine engine;
    int turns = 0;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(1);
    int turn_seen = -1;
    qint64 in_turn = 0;
    qint64 most_in_a_turn = 0;
    PatternBody body;
    const auto transfer =
        engine.Get(server.Url("/big"), [&](const char* data, qsizetype size) {
          // Slower than the server, so there is always more to read.
          QThread::usleep(200);
          if (turns != turn_seen) {
            turn_seen = turns;
            in_turn = 0;
          }
          in_turn += size;
          most_in_a_turn = qMax(most_in_a_turn, in_turn);
          body.Check(data, size);
          return Take::kTaken;
        });
    QVERIFY(WaitUntil([&] { return transfer->finished(); }));
    QCOMPARE(FailureText(*transfer), QString());
    QCOMPARE(body.offset, quint64{kSize});
    QVERIFY(body.in_order);
    QVERIFY2(most_in_a_turn <= 2 * CurlMultiLoop::kMostBytesPerPass,
             qPrintable(QString::number(most_in_a_turn)));
  }

  void Cancels_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("waiting for the head") << "head";
    QTest::newRow("paused") << "paused";
    QTest::newRow("mid-body") << "body";
  }
  void Cancels() {
    QFETCH(QString, when);
    TestServer server;
    Gate gate;
    server.Handle("/quiet",
                  [wait = gate.Waiter()](const httplib::Request&,
                                         httplib::Response&) { wait(); });
    server.Handle("/stalls", ShortBodyHandler({.announced = 5000,
                                               .sent = 1000,
                                               .stall = gate.Waiter()}));
    HttpEngine engine;
    Taken taken;
    const bool pause = when == QLatin1String("paused");
    const auto transfer = engine.Get(
        server.Url(when == QLatin1String("head") ? "/quiet" : "/stalls"),
        [&](const char* data, qsizetype size) {
          if (pause) {
            ++taken.calls;
            return Take::kPause;
          }
          return Keep(taken)(data, size);
        });
    if (when == QLatin1String("head")) {
      QVERIFY(WaitUntil([&] { return server.Requests("/quiet") == 1; }));
    } else if (pause) {
      QVERIFY(WaitUntil([&] { return transfer->paused(); }));
    } else {
      QVERIFY(WaitUntil([&] { return transfer->body_bytes() == 1000; }));
    }
    const int calls = taken.calls;
    transfer->Cancel();
    QVERIFY(transfer->finished());
    QVERIFY(transfer->head_in());
    QCOMPARE(FailureText(*transfer), QString("Cancelled"));
    transfer->Resume();
    *gate.open = true;
    LetEventsRun(100);
    QCOMPARE(taken.calls, calls);
    QCOMPARE(FailureText(*transfer), QString("Cancelled"));
    // The engine carries on.
    server.Serve("/next", "next");
    QCOMPARE(Fetch(engine, server.Url("/next")).body, QByteArray("next"));
  }

  void DroppingATransferCancelsIt() {
    TestServer server;
    Gate gate;
    server.Handle("/stalls", ShortBodyHandler({.announced = 5000,
                                               .sent = 1000,
                                               .stall = gate.Waiter()}));
    server.Serve("/next", "next");
    HttpEngine engine;
    Taken taken;
    auto transfer = engine.Get(server.Url("/stalls"), Keep(taken));
    QVERIFY(WaitUntil([&] { return transfer->body_bytes() == 1000; }));
    transfer.reset();
    *gate.open = true;
    LetEventsRun(100);
    QCOMPARE(taken.bytes.size(), 1000);
    QCOMPARE(Fetch(engine, server.Url("/next")).body, QByteArray("next"));
  }

  void OutlivesItsEngine() {
    TestServer server;
    Gate gate;
    server.Handle("/stalls", ShortBodyHandler({.announced = 5000,
                                               .sent = 1000,
                                               .stall = gate.Waiter()}));
    auto engine = std::make_unique<HttpEngine>();
    Taken taken;
    const auto transfer = engine->Get(server.Url("/stalls"), Keep(taken));
    QVERIFY(WaitUntil([&] { return transfer->body_bytes() == 1000; }));
    engine.reset();
    QVERIFY(transfer->finished());
    QCOMPARE(FailureText(*transfer), QString("Cancelled"));
    transfer->Resume();
    transfer->Cancel();
    QCOMPARE(transfer->body_bytes(), 1000);
  }

  void ReportsShortBodies_data() {
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");
    QTest::newRow("short") << QByteArray("100") << QByteArray(10, 's')
                           << "The connection ended after 10 of 100 bytes";
    QTest::newRow("beyond 32 bits")
        << QByteArray("5000000000") << QByteArray(5, 's')
        << "The connection ended after 5 of 5000000000 bytes";
    QTest::newRow("the largest of 64 bits")
        << QByteArray("9223372036854775807") << QByteArray(5, 's')
        << "The connection ended after 5 of 9223372036854775807 bytes";
    QTest::newRow("one past 64 bits")
        << QByteArray("9223372036854775808") << QByteArray(5, 's')
        << "The connection ended after 5 of 9223372036854775808 bytes";
    QTest::newRow("beyond 64 bits")
        << QByteArray("99999999999999999999") << QByteArray(5, 's')
        << "The connection ended after 5 of 99999999999999999999 bytes";
    // Counted in bytes of the whole file.
    QTest::newRow("the rest of a file")
        << QByteArray("50") << QByteArray(10, 's')
        << "The connection ended after 60 of 100 bytes";
  }
  void ReportsShortBodies() {
    QFETCH(QByteArray, length);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    const bool rest = QString(QTest::currentDataTag()).startsWith("the rest");
    RawServer server([&](QTcpSocket& socket) {
      socket.write(rest ? "HTTP/1.1 206 Partial Content\r\n"
                          "Content-Range: bytes 50-99/100\r\n"
                          "Content-Length: 50\r\n\r\n" +
                              body
                        : Head(length) + body);
    });
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, server.Url("/short"));
    QCOMPARE(fetched.failure, failure);
    QCOMPARE(fetched.head.content_length, length);
    QCOMPARE(fetched.body, body);
  }

  // No body is asked for, so none can fall short of its length.
  void AHeadAnnouncingAHugeLengthSucceeds_data() {
    QTest::addColumn<QByteArray>("length");
    QTest::newRow("one past 64 bits") << QByteArray("9223372036854775808");
    QTest::newRow("20 digits") << QByteArray("99999999999999999999");
  }
  void AHeadAnnouncingAHugeLengthSucceeds() {
    QFETCH(QByteArray, length);
    RawServer server([&](QTcpSocket& socket) { socket.write(Head(length)); });
    HttpEngine engine;
    const auto head = engine.Head(server.Url("/huge"));
    QVERIFY(WaitUntil([&] { return head->finished(); }));
    QCOMPARE(FailureText(*head), QString());
    QCOMPARE(head->head().status, 200);
    QCOMPARE(head->head().content_length, length);
  }

  void ReadsToTheEndWithoutALength() {
    const QByteArray body = Pattern(70'000);
    RawServer server(
        [&](QTcpSocket& socket) { socket.write(Head(QByteArray()) + body); });
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, server.Url("/unsized"));
    QCOMPARE(fetched.failure, QString());
    QCOMPARE(fetched.head.content_length, QByteArray());
    QCOMPARE(fetched.body, body);
  }

  // libcurl will not read a body whose length is negative.
  void FailsOnANegativeLength() {
    RawServer server([&](QTcpSocket& socket) {
      socket.write(Head("-12") + QByteArray(5, 's'));
    });
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, server.Url("/negative"));
    QVERIFY(fetched.finished);
    QVERIFY(!fetched.failure.isEmpty());
    QCOMPARE(fetched.body, QByteArray());
  }

  void EndsWhenTheSinkAborts_data() {
    QTest::addColumn<bool>("after_pause");
    QTest::newRow("at once") << false;
    QTest::newRow("as the paused piece comes again") << true;
  }
  void EndsWhenTheSinkAborts() {
    QFETCH(bool, after_pause);
    TestServer server;
    server.Serve("/big", Pattern(500'000).toStdString(), 200,
                 "application/octet-stream");
    HttpEngine engine;
    int calls = 0;
    const auto transfer =
        engine.Get(server.Url("/big"), [&](const char*, qsizetype) {
          ++calls;
          return after_pause && calls == 1 ? Take::kPause : Take::kAbort;
        });
    QVERIFY(WaitUntil([&] { return transfer->finished(); },
                      [&] {
                        if (transfer->paused()) transfer->Resume();
                      }));
    QCOMPARE(FailureText(*transfer), QString("Aborted"));
    QCOMPARE(calls, after_pause ? 2 : 1);
    QCOMPARE(transfer->body_bytes(), 0);
  }

  void FailsOnAddressesItCannotUse_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("nobody listening") << DeadAddress();
    QTest::newRow("port out of range") << "http://127.0.0.1:99999/";
    QTest::newRow("space in the host") << "http://127.0.0 .1/";
    QTest::newRow("unclosed bracket") << "http://[::1/";
    QTest::newRow("not http") << "ftp://127.0.0.1/file";
    QTest::newRow("empty") << QString();
  }
  void FailsOnAddressesItCannotUse() {
    QFETCH(QString, address);
    HttpEngine engine;
    const Fetched fetched = Fetch(engine, address);
    QVERIFY(fetched.finished);
    QVERIFY(!fetched.failure.isEmpty());
    QCOMPARE(fetched.body, QByteArray());
  }

  void SendsNonAsciiAsUtf8() {
    TestServer server;
    server.Handle("/f\xc3\xbcr",
                  [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("found", "text/plain");
                  });
    HttpEngine engine;
    const Fetched fetched =
        Fetch(engine, server.Url(QStringLiteral("/f\u00fcr")));
    QCOMPARE(fetched.failure, QString());
    QCOMPARE(fetched.body, QByteArray("found"));
  }

  void UsesTheProxyFromTheEnvironment() {
    TestServer proxy;
    TestServer direct;
    proxy.Serve("http://proxied.invalid/page", "through the proxy");
    direct.Serve("/page", "straight");
    const auto restore = qScopeGuard([] { UnsetProxies(); });
    qputenv("http_proxy", proxy.Url().toUtf8());
    HttpEngine engine;
    QCOMPARE(Fetch(engine, "http://proxied.invalid/page").body,
             QByteArray("through the proxy"));
    qputenv("no_proxy", "127.0.0.1");
    QCOMPARE(Fetch(engine, direct.Url("/page")).body, QByteArray("straight"));
    QCOMPARE(direct.Requests("/page"), 1);
  }

  // A sink that breaks its rules (lets events run, ends another transfer,
  // starts one) must still leave libcurl in one piece: nothing re-enters it.
  void SurvivesASinkThatBreaksTheRules() {
    TestServer server;
    Gate gate;
    const QByteArray body = Pattern(400'000);
    server.Serve("/a", body.toStdString(), 200, "application/octet-stream");
    server.Serve("/c", "third", 200, "text/plain");
    server.Handle(
        "/b", ShortBodyHandler(
                  {.announced = 5000, .sent = 100, .stall = gate.Waiter()}));
    HttpEngine engine;
    Taken taken_b;
    Taken taken_c;
    const auto b = engine.Get(server.Url("/b"), Keep(taken_b));
    QVERIFY(WaitUntil([&] { return b->body_bytes() == 100; }));
    std::unique_ptr<HttpTransfer> c;
    QByteArray bytes_a;
    const auto a =
        engine.Get(server.Url("/a"), [&](const char* data, qsizetype size) {
          if (bytes_a.isEmpty()) {
            b->Cancel();
            c = engine.Get(server.Url("/c"), Keep(taken_c));
          }
          QCoreApplication::processEvents();
          bytes_a.append(data, size);
          return Take::kTaken;
        });
    QVERIFY(WaitUntil([&] { return a->finished() && c && c->finished(); }));
    QCOMPARE(FailureText(*a), QString());
    QCOMPARE(bytes_a, body);
    QCOMPARE(FailureText(*b), QString("Cancelled"));
    QCOMPARE(taken_b.bytes.size(), 100);
    QCOMPARE(FailureText(*c), QString());
    QCOMPARE(taken_c.bytes, QByteArray("third"));
  }

  void WaitsWithoutSpinning() {
    TestServer server;
    server.Handle("/late",
                  [](const httplib::Request&, httplib::Response& response) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    response.set_content("late", "text/plain");
                  });
    HttpEngine engine;
    const qint64 before = engine.wakeups();
    const Fetched fetched = Fetch(engine, server.Url("/late"));
    QCOMPARE(fetched.body, QByteArray("late"));
    QVERIFY2(engine.wakeups() - before < 50,
             qPrintable(QString::number(engine.wakeups() - before)));
  }

  void WritesNothingToStderr() {
    TestServer server;
    server.Serve("/page", "page");
    server.Handle("/go",
                  [&](const httplib::Request&, httplib::Response& response) {
                    response.status = 302;
                    response.set_header("Location", "/page");
                  });
    HttpsServer secure((kCertDir + "/server.pem").toStdString(),
                       (kCertDir + "/server.key").toStdString());
    QVERIFY(secure.valid());

    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                  const QString& text) { messages << text; });
    QStringList failures;
    {
      HttpEngine engine;
      for (const QString& address :
           {server.Url("/page"), server.Url("/missing"), server.Url("/go"),
            secure.Url("/page"), DeadAddress()}) {
        failures << Fetch(engine, address).failure;
      }
      Taken taken;
      auto transfer = engine.Get(server.Url("/page"), Keep(taken));
      transfer.reset();
    }
    qInstallMessageHandler(previous);
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    QCOMPARE(failures.size(), 5);
    QCOMPARE(failures[0], QString());
    QCOMPARE(failures[1], QString("HTTP 404 Not Found"));
    QCOMPARE(failures[2], QString());
    QVERIFY(!failures[3].isEmpty());
    QVERIFY(!failures[4].isEmpty());
    QCOMPARE(messages, QStringList());
    capture.seek(0);
    QCOMPARE(capture.readAll(), QByteArray());
  }
};

}  // namespace trawlbox

QTEST_GUILESS_MAIN(trawlbox::HttpEngineTest)
#include "http_engine_test.moc"
