/*
 * Runs one version check per call. checkVersion downloads the list with a size cap and hands a
 * heap checker to the download as its target. The finish callback takes that checker back, parses
 * the property list into a VersionList, and then either shows an alert or stays silent. Alerts,
 * link opening and the program date go through replaceable statics, which fall back to a message
 * box, the desktop browser and the executable's modification time.
 */
#include "MVVersionChecker.h"

#include "KCurlDownload.h"
#include "MivoraKeys.h"
#include "PropertyList.h"
#include "UrlPolicy.h"
#include "UserDefaultForKey.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>

#ifndef MIVORA_VERSION_URL
#define MIVORA_VERSION_URL ""
#endif

namespace {

// Function-local statics, so the hooks exist before their first use; an empty function means the
// default behaviour is used.
MVVersionChecker::AlertFunction &AlertSeam()
{
    static MVVersionChecker::AlertFunction alert;
    return alert;
}

MVVersionChecker::OpenFunction &OpenSeam()
{
    static MVVersionChecker::OpenFunction open;
    return open;
}

QDateTime &ProgramDateSeam()
{
    static QDateTime date;
    return date;
}

// An invalid set date counts as unset, so setProgramDate(QDateTime()) goes back to the executable
// file's modification time.
QDateTime ProgramDate()
{
    if (ProgramDateSeam().isValid())
        return ProgramDateSeam();
    return QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
}

void ShowAlert(const MVVersionChecker::Alert &alert)
{
    if (AlertSeam()) {
        AlertSeam()(alert);
        return;
    }
    // Plain text, so server-supplied titles and version strings are never read as markup; the box
    // deletes itself when closed, and open() returns at once instead of blocking.
    auto *box = new QMessageBox(QMessageBox::Information, alert.title, alert.text);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAbstractButton *> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        QPushButton *button = box->addButton(alert.buttons.at(i), QMessageBox::AcceptRole);
        if (i == 0)
            box->setDefaultButton(button);
        buttons << button;
    }
    // Copied out so the lambda owns the callback after the Alert argument is gone; a clicked
    // button is mapped back to its position in alert.buttons.
    const auto respond = alert.respond;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [buttons, respond](QAbstractButton *clicked) {
        if (respond)
            respond(static_cast<int>(buttons.indexOf(clicked)));
    });
    box->open();
}

const char *const kContext = "MVVersionChecker";

int s_running = 0;

} // namespace

MVVersionChecker::MVVersionChecker(bool report) : mReport(report)
{
    ++s_running;
}

MVVersionChecker::~MVVersionChecker()
{
    --s_running;
}

int MVVersionChecker::runningChecks()
{
    return s_running;
}

void MVVersionChecker::setAlertFunction(AlertFunction alert)
{
    AlertSeam() = std::move(alert);
}

void MVVersionChecker::setOpenFunction(OpenFunction open)
{
    OpenSeam() = std::move(open);
}

void MVVersionChecker::setProgramDate(const QDateTime &date)
{
    ProgramDateSeam() = date;
}

QString MVVersionChecker::builtInVersionURL()
{
    return QStringLiteral(MIVORA_VERSION_URL);
}

QString MVVersionChecker::versionURL()
{
    // An invalid variant means no value is stored; any stored value wins over the built-in one.
    const QVariant stored = UserDefaultForKey(cVersionURL);
    if (stored.isValid())
        return stored.toString();
    return builtInVersionURL();
}

void MVVersionChecker::checkVersion(bool report)
{
    const QString url = versionURL();
    if (url.isEmpty())
        return;
    std::unique_ptr<KCurlDownload> download = KCurlDownload::create(url);
    if (!download)
        return;
    // The cap is the same maxListBytes that readVersionList enforces, so an oversized list ends as
    // KCurlTooLarge instead of being parsed.
    download->setMaxBodySize(maxListBytes);
    // The answer object lives until its answer has been handled.
    KCurlDownload::download(std::move(download), new MVVersionChecker(report), report);
}

void MVVersionChecker::kCurlDidFinishDownloadWithData(std::unique_ptr<KCurlDownload>, const KCurlResult &result,
                                                      const QByteArray &data)
{
    // Deleted once this returns; the transfer is already ours.
    std::unique_ptr<MVVersionChecker> self(this);
    // A list over the cap is answered with an empty VersionList, which answer reports as
    // unreadable rather than as a download failure.
    if (result.resultCode == KCurlTooLarge) {
        answer(VersionList());
        return;
    }
    if (result.resultCode != KCurlOK) {
        fail(QCoreApplication::translate(kContext, "The version list could not be downloaded."));
        return;
    }
    answer(readVersionList(data));
}

MVVersionChecker::VersionList MVVersionChecker::readVersionList(const QByteArray &bytes)
{
    VersionList list;
    if (bytes.isEmpty() || bytes.size() > maxListBytes)
        return list;
    PropertyList::Limits limits;
    limits.maxBytes = maxListBytes;
    limits.maxDepth = 16;
    limits.maxValues = 10000;
    // The depth and value limits bound how much work a malformed list can cause; anything but a
    // top-level dictionary stays unreadable.
    const QVariant value = PropertyList::read(bytes, nullptr, limits);
    if (value.typeId() != QMetaType::QVariantMap)
        return list;
    const QVariantMap map = value.toMap();
    const auto text = [&map](const char *key) {
        const QVariant v = map.value(QLatin1String(key));
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    // Readable only means a dictionary was found; missing or non-text keys leave empty strings,
    // and answer rejects a list that has no date or no version.
    list.readable = true;
    list.date = dateFromValue(map.value(QStringLiteral("date")));
    list.version = text("version");
    list.download = text("download");
    list.info = text("info");
    return list;
}

QDateTime MVVersionChecker::dateFromValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() != QMetaType::QString)
        return QDateTime();
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) ([+-])(\\d{2})(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(value.toString());
    if (!match.hasMatch())
        return QDateTime();
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    const int hours = number(8);
    const int minutes = number(9);
    if (!date.isValid() || !time.isValid() || hours > 23 || minutes > 59)
        return QDateTime();
    // Example: "2024-05-01 12:00:00 -0530" gives hours 5 and minutes 30, so offset = -1 × (18000 +
    // 1800) = -19800 seconds; a month of 13 or an hour of 24 fails the validity checks above.
    const int offset = (match.captured(7) == u"-" ? -1 : 1) * (hours * 3600 + minutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

bool MVVersionChecker::isNewer(const VersionList &list, const QDateTime &programDate)
{
    if (!list.readable || !list.date.isValid() || !programDate.isValid())
        return false;
    // secsTo compares instants, so offsets do not matter: a list dated "2024-05-01 12:00:00 +0900"
    // equals a program date of 03:00 UTC, gives 0, and is not newer.
    return programDate.secsTo(list.date) > 0;
}

void MVVersionChecker::open(const QString &link)
{
    const QUrl url = UrlPolicy::loadableUrl(link);
    if (url.isEmpty())
        return;
    if (OpenSeam())
        OpenSeam()(url);
    else
        QDesktopServices::openUrl(url);
}

void MVVersionChecker::fail(const QString &reason)
{
    // Asked for, the user hears of it; at launch nothing is said.
    if (!mReport)
        return;
    Alert alert;
    alert.title = QCoreApplication::translate(kContext, "Update check failed");
    alert.text = reason;
    alert.buttons = {QCoreApplication::translate(kContext, "OK")};
    ShowAlert(alert);
}

void MVVersionChecker::answer(const VersionList &list)
{
    // Without its date and version the list says nothing about the newest
    // version.
    if (!list.readable || !list.date.isValid() || list.version.isEmpty()) {
        fail(QCoreApplication::translate(kContext, "The version list could not be read."));
        return;
    }
    Alert alert;
    // A newer version is announced even by the silent launch check; only the no-update message
    // depends on mReport.
    if (isNewer(list, ProgramDate())) {
        alert.title = QCoreApplication::translate(kContext, "Newer version exists");
        alert.text = QCoreApplication::translate(kContext, "Version %1 is the newest.").arg(list.version);
        alert.buttons = {QCoreApplication::translate(kContext, "Download now"),
                         QCoreApplication::translate(kContext, "Later"),
                         QCoreApplication::translate(kContext, "More info")};
        const QString download = list.download;
        const QString info = list.info;
        // Button 0 opens the download link, 2 the info link, and 1 (Later) or any other index does
        // nothing; the links are copied because list does not outlive this call.
        alert.respond = [download, info](int button) {
            if (button == 0)
                open(download);
            else if (button == 2)
                open(info);
        };
    } else {
        if (!mReport)
            return;
        alert.title = QCoreApplication::translate(kContext, "No update");
        alert.text = QCoreApplication::translate(kContext, "This version (%1) is the newest.").arg(list.version);
        alert.buttons = {QCoreApplication::translate(kContext, "OK")};
    }
    ShowAlert(alert);
}
