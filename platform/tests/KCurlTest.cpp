#include "FileSizeLimit.h"
#include "KCurlHeader.h"
#include "KCurlRecorder.h"
#include "QtPrinters.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <memory>

namespace {

using Response = TestHttpServer::Response;

constexpr qint64 kModified = 1600000000; // Sun, 13 Sep 2020 12:26:40 GMT

// A server answering fixed replies by path; 404 for any other path.
TestHttpServer::Handler Routes(std::map<QString, Response> routes)
{
    return [routes](const TestHttpServer::Request &request) {
        const auto found = routes.find(request.path);
        return found != routes.end() ? found->second : Response{404, {}, "missing"};
    };
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(KCurl, CreateTakesOnlyHttpAndHttpsUrls)
{
    for (const QString &bad : {QString(), QStringLiteral("feed.xml"), QStringLiteral("ftp://example.org/a"),
                               QStringLiteral("file:///etc/passwd"), QStringLiteral("http://"),
                               QStringLiteral("javascript:alert(1)")}) {
        EXPECT_EQ(KCurlHead::create(bad), nullptr) << bad.toStdString();
        EXPECT_EQ(KCurlDownload::create(bad), nullptr) << bad.toStdString();
    }
    auto head = KCurlHead::create(QStringLiteral("HTTPS://example.org/feed.xml"), QStringLiteral("/tmp/x"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->remotePath(), QStringLiteral("HTTPS://example.org/feed.xml"));
    EXPECT_EQ(head->localPath(), QStringLiteral("/tmp/x"));
    // An upload needs a file to send.
    EXPECT_EQ(KCurlUpload::create(QStringLiteral("http://example.org/a"), QString()), nullptr);
}

TEST(KCurl, HeaderValueForKey)
{
    const QString header = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                          "last-modified:  Sun, 13 Sep 2020 12:26:40 GMT \r\nX-Empty:\r\n"
                                          "Content-Type: other");
    EXPECT_EQ(KCurlHeader::headerValueForKey(header, "Last-Modified"), "Sun, 13 Sep 2020 12:26:40 GMT");
    EXPECT_EQ(KCurlHeader::headerValueForKey(header, "content-type"), "text/xml");
    EXPECT_TRUE(KCurlHeader::headerValueForKey(header, "X-Empty").isEmpty());
    EXPECT_FALSE(KCurlHeader::headerValueForKey(header, "X-Empty").isNull());
    EXPECT_TRUE(KCurlHeader::headerValueForKey(header, "ETag").isNull());
    EXPECT_TRUE(KCurlHeader::headerValueForKey(QString(), "ETag").isNull());
}

// HEAD by status: the header text comes back only with a successful status,
// and the local path is never written.
TEST(KCurl, HeadByStatus)
{
    TestHttpServer server(Routes({
        {"/ok", {200, {{"Last-Modified", TestHttpServer::httpDate(kModified)}}, "body"}},
        {"/moved", {302, {{"Location", "/ok"}}, {}}},
        {"/gone", {404, {}, "no"}},
        {"/refused", {405, {}, {}}},
        {"/broken", {500, {}, {}}},
    }));
    QTemporaryDir dir;
    const QString local = dir.filePath("never-written");
    struct Case {
        QString path;
        int resultCode;
        int httpCode;
        bool header;
    };
    const Case cases[] = {
        {"/ok", KCurlOK, 200, true},        {"/moved", KCurlOK, 200, true},
        {"/gone", KCurlHTTPError, 404, false}, {"/refused", KCurlHTTPError, 405, false},
        {"/broken", KCurlHTTPError, 500, false},
    };
    KCurlRecorder target;
    for (const Case &c : cases) {
        auto head = KCurlHead::create(server.url(c.path), local);
        ASSERT_NE(head, nullptr);
        KCurlHead::getHeaderInBackground(std::move(head), &target, c.path);
    }
    EXPECT_TRUE(target.finals.isEmpty()) << "reported from inside the start";
    ASSERT_TRUE(target.waitFor(std::size(cases)));
    for (const Case &c : cases) {
        const auto found = std::find_if(target.finals.begin(), target.finals.end(),
                                        [&](const auto &f) { return f.result.object.toString() == c.path; });
        ASSERT_NE(found, target.finals.end()) << c.path.toStdString();
        EXPECT_EQ(found->kind, "head");
        EXPECT_EQ(found->result.resultCode, c.resultCode) << c.path.toStdString();
        EXPECT_EQ(found->result.httpCode, c.httpCode) << c.path.toStdString();
        EXPECT_EQ(!found->header.isNull(), c.header) << c.path.toStdString();
        EXPECT_EQ(found->localPath, local);
        EXPECT_TRUE(found->onMainThread);
    }
    const auto ok = std::find_if(target.finals.begin(), target.finals.end(),
                                 [](const auto &f) { return f.result.object.toString() == "/ok"; });
    EXPECT_EQ(KCurlHeader::headerValueForKey(ok->header, "Last-Modified"), TestHttpServer::httpDate(kModified));
    EXPECT_TRUE(ok->header.startsWith("HTTP/1.1 200"));
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(server.count("GET"), 0);
}

TEST(KCurl, DownloadIntoMemory)
{
    const QByteArray body(100000, 'x');
    TestHttpServer server(Routes({
        {"/feed", {200, {}, body}},
        {"/empty", {200, {}, {}}},
        {"/gone", {404, {}, "error page"}},
        {"/cut", {200, {}, body, 0, 5000}},
        {"/huge", {200, {{"Content-Length", "100000000000"}}, "short", 0, -1}},
    }));
    KCurlRecorder target;
    for (const char *path : {"/feed", "/empty", "/gone", "/cut", "/huge"})
        KCurlDownload::download(KCurlDownload::create(server.url(path)), &target, QString::fromLatin1(path));
    auto capped = KCurlDownload::create(server.url("/feed"));
    capped->setMaxBodySize(1000);
    KCurlDownload::download(std::move(capped), &target, QStringLiteral("capped"));
    ASSERT_TRUE(target.waitFor(6));
    std::map<QString, KCurlRecorder::Final> byPath;
    for (const auto &f : target.finals)
        byPath[f.result.object.toString()] = f;

    EXPECT_EQ(byPath["/feed"].kind, "data");
    EXPECT_EQ(byPath["/feed"].result.resultCode, KCurlOK);
    EXPECT_EQ(byPath["/feed"].data, body);
    EXPECT_EQ(byPath["/empty"].result.resultCode, KCurlOK);
    EXPECT_FALSE(byPath["/empty"].data.isNull());
    EXPECT_EQ(byPath["/gone"].result.resultCode, KCurlHTTPError);
    EXPECT_EQ(byPath["/gone"].result.httpCode, 404);
    EXPECT_TRUE(byPath["/gone"].data.isNull());
    EXPECT_EQ(byPath["/cut"].result.resultCode, KCurlFailed);
    EXPECT_FALSE(byPath["/cut"].result.errorReason.isEmpty());
    EXPECT_TRUE(byPath["/cut"].data.isNull());
    EXPECT_EQ(byPath["/huge"].result.resultCode, KCurlTooLarge);
    EXPECT_TRUE(byPath["/huge"].data.isNull());
    EXPECT_EQ(byPath["capped"].result.resultCode, KCurlTooLarge);
    EXPECT_TRUE(byPath["capped"].data.isNull());
}

// A file is replaced only by a whole body of a successful reply, and takes
// the reply's Last-Modified as its time; nothing else is left behind.
TEST(KCurl, DownloadIntoFileReplacesItOnlyWhenWhole)
{
    const QByteArray fresh(50000, 'n');
    TestHttpServer server(Routes({
        {"/dated", {200, {{"Last-Modified", TestHttpServer::httpDate(kModified)}}, fresh}},
        {"/undated", {200, {}, fresh}},
        {"/gone", {404, {}, "error page"}},
        {"/cut", {200, {}, fresh, 0, 1000}},
    }));
    QTemporaryDir dir;
    KCurlRecorder target;
    for (const char *path : {"/dated", "/undated", "/gone", "/cut"}) {
        const QString local = dir.filePath(QString::fromLatin1(path + 1));
        WriteFile(local, "old");
        KCurlDownload::download(KCurlDownload::create(server.url(path), local), &target, QString());
    }
    // A folder that does not exist cannot be written.
    KCurlDownload::download(KCurlDownload::create(server.url("/undated"), dir.filePath("no/such/file")), &target,
                            QString());
    ASSERT_TRUE(target.waitFor(5));
    std::map<QString, int> codes;
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.kind, "file");
        codes[QFileInfo(f.localPath).fileName()] = f.result.resultCode;
    }
    EXPECT_EQ(codes["dated"], KCurlOK);
    EXPECT_EQ(codes["undated"], KCurlOK);
    EXPECT_EQ(codes["gone"], KCurlHTTPError);
    EXPECT_EQ(codes["cut"], KCurlFailed);
    EXPECT_EQ(codes["file"], KCurlFileError);

    EXPECT_EQ(ReadFile(dir.filePath("dated")), fresh);
    EXPECT_EQ(QFileInfo(dir.filePath("dated")).lastModified().toSecsSinceEpoch(), kModified);
    EXPECT_EQ(ReadFile(dir.filePath("undated")), fresh);
    EXPECT_EQ(ReadFile(dir.filePath("gone")), "old");
    EXPECT_EQ(ReadFile(dir.filePath("cut")), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cut", "dated", "gone", "undated"}));
}

// A download into something that is no regular file fails with the reason
// of what is there, and leaves it as it is.
TEST(KCurl, DownloadIntoWhatIsNoRegularFileSaysWhatItIs)
{
    TestHttpServer server(Routes({{"/feed", {200, {}, "body"}}}));
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    KCurlRecorder target;
    for (const char *name : {"fifo", "folder"})
        KCurlDownload::download(KCurlDownload::create(server.url("/feed"), dir.filePath(name)), &target, QString());
    ASSERT_TRUE(target.waitFor(2));
    std::map<QString, QString> reasons;
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.result.resultCode, KCurlFileError);
        reasons[QFileInfo(f.localPath).fileName()] = f.result.errorReason;
    }
    EXPECT_TRUE(reasons["fifo"].endsWith(": not a regular file")) << reasons["fifo"].toStdString();
    EXPECT_TRUE(reasons["folder"].endsWith(": Is a directory")) << reasons["folder"].toStdString();
    EXPECT_FALSE(QFileInfo(dir.filePath("fifo")).isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}

TEST(KCurl, UploadSendsTheFile)
{
    TestHttpServer server(Routes({{"/put", {201, {}, {}}}}));
    QTemporaryDir dir;
    const QByteArray contents(300000, 'u');
    WriteFile(dir.filePath("up"), contents);
    KCurlRecorder target;
    KCurlUpload::upload(KCurlUpload::create(server.url("/put"), dir.filePath("up")), &target, 1);
    KCurlUpload::upload(KCurlUpload::create(server.url("/put"), dir.filePath("missing")), &target, 2);
    ASSERT_TRUE(target.waitFor(2));
    for (const auto &f : target.finals) {
        EXPECT_EQ(f.kind, "upload");
        if (f.result.object.toInt() == 1) {
            EXPECT_EQ(f.result.resultCode, KCurlOK);
            EXPECT_EQ(f.result.httpCode, 201);
        } else {
            EXPECT_EQ(f.result.resultCode, KCurlFileError);
        }
    }
    ASSERT_EQ(server.count("PUT"), 1);
    EXPECT_EQ(server.requests().value(0).body, contents);
    ASSERT_FALSE(target.uploadProgress.isEmpty());
    EXPECT_EQ(target.uploadProgress.last().currentSize, contents.size());
}

// A folder request tells a made folder (201) from one already there (405).
TEST(KCurl, MakeCollectionByStatus)
{
    TestHttpServer server(Routes({{"/new/", {201, {}, {}}}, {"/old/", {405, {}, "exists"}}}));
    EXPECT_EQ(KCurlMakeCollection::create("ftp://127.0.0.1/x/"), nullptr);
    KCurlRecorder target;
    KCurlMakeCollection::makeCollection(KCurlMakeCollection::create(server.url("/new/")), &target, 1);
    ASSERT_TRUE(target.waitFor(1));
    KCurlMakeCollection::makeCollection(KCurlMakeCollection::create(server.url("/old/")), &target, 2);
    ASSERT_TRUE(target.waitFor(2));
    EXPECT_EQ(target.finals[0].kind, "mkcol");
    EXPECT_EQ(target.finals[0].result.resultCode, KCurlOK);
    EXPECT_EQ(target.finals[0].result.httpCode, 201);
    EXPECT_EQ(target.finals[1].result.resultCode, KCurlHTTPError);
    EXPECT_EQ(target.finals[1].result.httpCode, 405);
    EXPECT_EQ(server.count("MKCOL"), 2);
}

// Credentials answer the server's challenge, over https or to a loopback
// host only; elsewhere the transfer is refused before anything is sent.
TEST(KCurl, Credentials)
{
    const QByteArray expected = "Basic " + QByteArray("reader:s3cret").toBase64();
    auto port = std::make_shared<std::atomic<int>>(0);
    TestHttpServer server([expected, port](const TestHttpServer::Request &request) {
        if (request.path == "/elsewhere") // another host: the credentials must not follow
            return Response{302, {{"Location", "http://localhost:" + QByteArray::number(port->load()) + "/a"}}, {}};
        if (request.header("Authorization") == expected)
            return Response{200, {}, "private"};
        return Response{401, {{"WWW-Authenticate", "Basic realm=\"disk\""}}, "who?"};
    });
    *port = server.port();
    struct Case {
        QString url;
        QString user;
        QString password;
        int resultCode;
        int httpCode;
    };
    const Case cases[] = {
        {server.url("/a"), "reader", "s3cret", KCurlOK, 200},
        {server.url("/b"), "reader", "wrong", KCurlHTTPError, 401},
        {server.url("/c"), QString(), QString(), KCurlHTTPError, 401},
        {QStringLiteral("http://localhost:%1/d").arg(server.port()), "reader", "s3cret", KCurlOK, 200},
        {QStringLiteral("http://example.invalid/e"), "reader", "s3cret", KCurlRefused, 0},
        {server.url("/elsewhere"), "reader", "s3cret", KCurlFailed, 302},
        // Named in the URL they go by the same rule.
        {QStringLiteral("http://reader:s3cret@127.0.0.1:%1/f").arg(server.port()), {}, {}, KCurlOK, 200},
        {QStringLiteral("http://reader:s3cret@example.invalid/g"), {}, {}, KCurlRefused, 0},
    };
    KCurlRecorder target;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        auto curl = KCurlDownload::create(cases[i].url);
        ASSERT_NE(curl, nullptr);
        if (!cases[i].user.isNull())
            curl->setUserName(cases[i].user, cases[i].password);
        KCurlDownload::download(std::move(curl), &target, i);
    }
    ASSERT_TRUE(target.waitFor(std::size(cases)));
    for (const auto &f : target.finals) {
        const Case &c = cases[f.result.object.toInt()];
        EXPECT_EQ(f.result.resultCode, c.resultCode) << c.url.toStdString();
        EXPECT_EQ(f.result.httpCode, c.httpCode) << c.url.toStdString();
        if (c.resultCode == KCurlOK) {
            EXPECT_EQ(f.data, "private");
        }
        if (c.resultCode == KCurlRefused) {
            EXPECT_FALSE(f.result.errorReason.contains("s3cret"));
        }
    }
    // The right credentials went only where they were given: the redirect
    // to another host was not followed.
    int carried = 0;
    for (const auto &request : server.requests())
        carried += request.header("Authorization") == expected ? 1 : 0;
    EXPECT_EQ(carried, 4); // /a, /d, /f and the request for /elsewhere itself
    EXPECT_EQ(server.count("GET", "/e") + server.count("GET", "/g"), 0);
}

// A redirect status that is not followed (no Location, or a status that is no
// redirect such as 300) carries no document: it is no success, and the local
// file keeps what it had.
TEST(KCurl, RedirectStatusNotFollowedIsNoSuccess)
{
    TestHttpServer server(Routes({
        {"/choices", {300, {}, "pick one"}},
        {"/nowhere", {302, {}, {}}},
    }));
    QTemporaryDir dir;
    KCurlRecorder target;
    for (const char *path : {"/choices", "/nowhere"}) {
        const QString local = dir.filePath(QString::fromLatin1(path + 1));
        WriteFile(local, "old");
        KCurlDownload::download(KCurlDownload::create(server.url(path), local), &target, QString());
        KCurlHead::getHeaderInBackground(KCurlHead::create(server.url(path), local), &target, QString());
    }
    ASSERT_TRUE(target.waitFor(4));
    for (const auto &f : target.finals) {
        SCOPED_TRACE(f.kind.toStdString() + " " + f.remotePath.toStdString());
        EXPECT_NE(f.result.resultCode, KCurlOK);
        EXPECT_EQ(f.result.httpCode, f.remotePath.endsWith("choices") ? 300 : 302);
        EXPECT_TRUE(f.header.isNull());
        EXPECT_EQ(ReadFile(f.localPath), "old");
    }
}

// A disk that fills up during a download fails it with the system's reason;
// the old file stays and no temporary file is left. The download runs in a
// child whose files may not pass 64 KiB; the last piece is the one refused.
TEST(KCurl, DownloadOntoAFullDiskKeepsTheOldFile)
{
    constexpr rlim_t kLimit = 64 * 1024;
    TestHttpServer server(Routes({
        {"/fits", {200, {}, QByteArray(kLimit - 1000, 'f')}},
        {"/over", {200, {}, QByteArray(kLimit + 1000, 'o')}},
    }));
    QTemporaryDir dir;
    for (const char *path : {"/fits", "/over"}) {
        SCOPED_TRACE(path);
        const QString local = dir.filePath(QString::fromLatin1(path + 1));
        WriteFile(local, "old");
        const LimitedSave saved = runWithFileSizeLimit(kLimit, [&](QString *error) {
            KCurlRecorder target;
            KCurlDownload::download(KCurlDownload::create(server.url(path), local), &target, {});
            if (!target.waitFor(1))
                return false;
            *error = target.finals[0].result.errorReason;
            return target.finals[0].result.resultCode == KCurlOK;
        });
        ASSERT_TRUE(saved.exited);
        if (QByteArray(path) == "/fits") {
            EXPECT_TRUE(saved.saved);
            EXPECT_EQ(ReadFile(local).size(), kLimit - 1000);
        } else {
            EXPECT_FALSE(saved.saved);
            EXPECT_TRUE(saved.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << saved.error.toStdString();
            EXPECT_EQ(ReadFile(local), "old");
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"fits", "over"}));
}

// A reply header passing the cap ends the transfer as failed, whether in
// many lines or in one; one just under the cap is taken.
TEST(KCurl, ReplyHeaderCap)
{
    const auto padded = [](int lines, int lineBytes) {
        TestHttpServer::Headers headers;
        for (int i = 0; i < lines; ++i)
            headers.append({"X-Pad-" + QByteArray::number(i), QByteArray(lineBytes, 'p')});
        return Response{200, headers, "body"};
    };
    constexpr int kCap = int(KCurl::kMaxHeaderBytes);
    TestHttpServer server(Routes({
        {"/under", padded(kCap / 1024 - 4, 1000)},
        {"/lines", padded(kCap / 1000 + 2, 1000)},
        {"/line", padded(1, kCap + 10)},
        {"/hugeline", padded(1, 4 * kCap)},
    }));
    struct Case {
        QString path;
        int resultCode;
    };
    const Case cases[] = {
        {"/under", KCurlOK}, {"/lines", KCurlFailed}, {"/line", KCurlFailed}, {"/hugeline", KCurlFailed}};
    KCurlRecorder target;
    for (const Case &c : cases) {
        KCurlDownload::download(KCurlDownload::create(server.url(c.path)), &target, c.path);
        KCurlHead::getHeaderInBackground(KCurlHead::create(server.url(c.path)), &target, c.path);
    }
    ASSERT_TRUE(target.waitFor(2 * std::size(cases)));
    for (const auto &f : target.finals) {
        const QString path = f.result.object.toString();
        SCOPED_TRACE(f.kind.toStdString() + " " + path.toStdString());
        const bool ok = path == "/under";
        EXPECT_EQ(f.result.resultCode, ok ? KCurlOK : KCurlFailed);
        if (ok) {
            if (f.kind == "data")
                EXPECT_EQ(f.data, "body");
            else
                EXPECT_EQ(KCurlHeader::headerValueForKey(f.header, "X-Pad-0"), QString(1000, u'p'));
        } else {
            EXPECT_EQ(f.result.errorReason, "header too large");
            EXPECT_TRUE(f.data.isNull());
            EXPECT_TRUE(f.header.isNull());
        }
    }
}
