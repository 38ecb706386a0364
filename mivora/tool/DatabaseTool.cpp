#include "DatabaseTool.h"

#include "ChannelInfo.h"
#include "DatabaseMergeDelegate.h"
#include "DatabaseSchema.h"
#include "EntryInfo.h"
#include "ExceptionAlert.h"
#include "Log.h"
#include "MVString.h"
#include "MergeFlag.h"
#include "MergeReadStatus.h"
#include "RegularFile.h"
#include "SearchReplaceDelegate.h"
#include "SqlDatabase.h"
#include "SqlDateText.h"
#include "SqlException.h"
#include "SqlRow.h"
#include "SupportFolder.h"
#include "VariantNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

DatabaseTool *s_self = nullptr;

const QString kRowId = SqlDatabase::RowIdColumn;

QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool isMissing(const QVariant &value)
{
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

QDateTime now()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

// A stored or given date: a date as it is, a text in the stored form read.
QDateTime dateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QString)
        return SqlDateText::fromText(value.toString());
    return {};
}

// The user's flag: a number other than 0, as the entry list reads it.
bool isFlagged(const QVariant &flag)
{
    if (isMissing(flag))
        return false;
    bool ok = false;
    const qlonglong value = flag.toLongLong(&ok);
    return ok && value != 0;
}

// -1 when the stored date is earlier than the other, 1 when later, 0 when
// they are the same second or either is unknown.
int compareDates(const QVariant &stored, const QVariant &other)
{
    const QDateTime a = dateOf(stored);
    const QDateTime b = dateOf(other);
    if (!a.isValid() || !b.isValid())
        return 0;
    const qint64 difference = a.toSecsSinceEpoch() - b.toSecsSinceEpoch();
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// A flag counts as a number when comparing columns: true equals a stored 1.
bool isNumber(const QVariant &value)
{
    return VariantNumber::isNumber(value) || value.typeId() == QMetaType::Bool;
}

// Whether two column values are the same: numbers by value (a flag of true
// equals a stored 1), dates by the second, anything else by its text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime da = dateOf(a);
        const QDateTime db = dateOf(b);
        return da.isValid() && db.isValid() && da.toSecsSinceEpoch() == db.toSecsSinceEpoch();
    }
    if (a.typeId() != b.typeId() && (isNumber(a) || isNumber(b)))
        return false;
    return a.toString() == b.toString() && a.typeId() == b.typeId();
}

// The merge rule of a column key, or null when the column has none.
const MVMerge *mergeRule(const QString &key)
{
    static const MergeReadStatus readStatus;
    static const MergeFlag flag;
    if (key == QLatin1String("entry.read_status"))
        return &readStatus;
    return key == QLatin1String("entry.flag") ? &flag : nullptr;
}

// A connection for one read over much of the file (a check, a count): it
// reads each page about once, so a small cache serves it better than the
// default, whose pages would all be fresh memory. It only reads: were it the
// last connection to close, a writing one would fold the log into the
// file, and a damaged file would no longer be kept as it was found.
// A file in use (the store open beside it) is always read as the store's
// other connections see it, with their locks.
bool OpenForOneRead(SqlDatabase &db, const QString &path, bool inUse = false)
{
    // Only a regular file: a read-only open of a FIFO would wait for a
    // writer for ever, and the launch waits for these reads.
    if (!RegularFile::isRegular(path))
        return false;
    // Without a log beside it (as after every clean quit) the file alone is
    // the store, and it is read as it is: a connection that reads through
    // a log would leave an empty one, and its index, beside the file.
    const bool logged = inUse || QFileInfo::exists(path + QStringLiteral("-wal"))
        || QFileInfo::exists(path + QStringLiteral("-journal"));
    if (!(logged ? db.openToRead(path) : db.openReadOnly(path)))
        return false;
    db.tryQuery({QStringLiteral("PRAGMA cache_size=32;"), {}});
    return true;
}

// The size a database file's header gives: its page size times its pages;
// 0 when the header does not say (an older writer, a header cut short).
qint64 DeclaredSize(const QString &path)
{
    QFile file(path);
    if (!RegularFile::open(&file))
        return 0;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return 0;
    const auto number = [&header](int at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(header[at + i]);
        return value;
    };
    const quint32 pageSize = number(16, 2) == 1 ? 65536 : number(16, 2);
    // The page count holds only when the change counter it was written
    // with is the file's current one.
    if (number(24, 4) != number(92, 4))
        return 0;
    return qint64(pageSize) * number(28, 4);
}

// A list of values bound as one JSON array, read back by json_each(): one
// statement and one bound value whatever the list's length, where a chain
// of OR tests stops compiling at 1,000 terms and bound values at 32,766.
QString jsonArray(const QStringList &values)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

// A keyword as a LIKE pattern that finds it anywhere, its own "%", "_" and
// escape characters taken literally.
QString containsPattern(const QString &keyword)
{
    QString escaped = keyword;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// Replaces every match of the pattern in the text through the delegate;
// the result is the text itself when nothing was replaced.
QString markMatches(const QString &text, const QRegularExpression &pattern, SearchReplaceDelegate *delegate,
                    const QString &columnKey)
{
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    const QStringView whole(text);
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype start = match.capturedStart();
        const qsizetype length = match.capturedLength();
        if (length <= 0)
            continue;
        const QString replacement = delegate->replaceSearchKeyword(
            {whole.mid(start, length), whole.left(start), whole.mid(start + length)}, columnKey);
        if (replacement.isNull())
            continue;
        out += whole.mid(copied, start - copied);
        out += replacement;
        copied = start + length;
        changed = true;
    }
    if (!changed)
        return text;
    out += whole.mid(copied);
    return out;
}

} // namespace

DatabaseTool::DatabaseTool() : m_db(std::make_unique<SqlDatabase>()) {}

DatabaseTool::~DatabaseTool()
{
    saveIfNeeded();
    m_db->close();
}

DatabaseTool *DatabaseTool::initializeDatabase(QString *error, QString *notice, OpenAhead *ahead)
{
    if (s_self)
        return s_self;
    const QString path = defaultPath();
    const bool readAhead = ahead && ahead->path == path && ahead->damage.valid();
    const FirstLook look = readAhead ? ahead->damage.get() : firstLook(path);
    // Waited for in any case: the counting connection is closed before the
    // file is moved aside or opened for writing.
    std::optional<QHash<QString, int>> counts;
    if (readAhead && ahead->counts.valid())
        counts = ahead->counts.get();
    const bool nullFlags = !readAhead || !ahead->nullFlags.valid() || ahead->nullFlags.get();
    switch (look.verdict) {
    case FirstLook::Usable:
        break;
    case FirstLook::Unusable:
        // Not looked at is not passed: nothing writes to a file that could
        // not even be read.
        Log::write("initializeDatabase : %@ : Error : %@", path, look.reason);
        if (error)
            *error = look.reason;
        return nullptr;
    case FirstLook::SetAside:
        counts.reset();
        if (!setAside(path, look.reason, notice, error))
            return nullptr;
        break;
    }
    s_self = openStore(path, error, nullFlags, true).release();
    if (s_self && counts) {
        std::lock_guard lock(s_self->mLaunchCountsLock);
        s_self->mLaunchCounts = std::move(counts);
        s_self->mLaunchCountsMark = s_self->m_db->rowsChanged();
    }
    return s_self;
}

std::unique_ptr<DatabaseTool::OpenAhead> DatabaseTool::openAhead()
{
    auto ahead = std::make_unique<OpenAhead>();
    ahead->path = defaultPath();
    ahead->damage = std::async(std::launch::async, [path = ahead->path] { return firstLook(path); });
    // A new account has no file yet: nothing to count, and no file is made
    // here.
    if (QFileInfo(ahead->path).isFile()) {
        ahead->counts = std::async(std::launch::async, [path = ahead->path]() -> std::optional<QHash<QString, int>> {
            SqlDatabase db;
            QHash<QString, int> counts;
            if (!OpenForOneRead(db, path) || !readUnreadCounts(db, &counts))
                return std::nullopt;
            return counts;
        });
        // Setting null flags to 0 reads the whole table even when there are
        // none, as nearly always; looking for one is a read, which may run
        // before the check, and the open then writes only when needed.
        ahead->nullFlags = std::async(std::launch::async, [path = ahead->path] {
            SqlDatabase db;
            if (!OpenForOneRead(db, path))
                return true;
            const SqlResult found =
                db.tryQuery({QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry WHERE flag ISNULL);"), {}});
            return !found.ok() || found.rowCount() != 1 || found.rows()[0].first().toInt() != 0;
        });
    }
    return ahead;
}

// A file that is no database at all (a truncated one, a bad header) is
// kept in "backup" while a new store starts: refused at every launch, it
// would leave the reader without a store for good. So is one beside which
// an interrupted write left a journal: only a writing connection would play
// it back, into this file whatever file it came from, and that is no
// longer a look that only reads. A file that cannot even be read (no
// regular file, no permission, a lock) is not opened, and the reason told.
// This only reads the header and the schema; the whole check, which reads
// every page, runs after the open on a connection of its own (checkWhole).
DatabaseTool::FirstLook DatabaseTool::firstLook(const QString &path)
{
    const QFileInfo info(path);
    // A new account: the open makes the file.
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile header(path);
    QString why;
    if (!RegularFile::open(&header, &why))
        return {FirstLook::Unusable, why};
    const QByteArray magic = header.read(16);
    header.close();
    // An empty file is an empty database.
    if (magic.isEmpty())
        return {};
    if (magic != QByteArray("SQLite format 3\0", 16))
        return {FirstLook::SetAside, QStringLiteral("the file is not a database")};
    // Without a log or journal beside it, the file is the whole database: one
    // shorter than its header says was cut short, its last pages gone,
    // though the schema on its first page may still read. (With a log, a
    // checkpoint cut off by a crash may leave the file short, and the log
    // makes it whole.)
    const bool alone = !QFileInfo::exists(path + QStringLiteral("-wal"))
        && !QFileInfo::exists(path + QStringLiteral("-journal"));
    if (const qint64 size = alone ? DeclaredSize(path) : 0; size > 0 && QFileInfo(path).size() < size)
        return {FirstLook::SetAside, QStringLiteral("the file is shorter than the database it holds")};
    SqlDatabase look;
    if (OpenForOneRead(look, path))
        return {};
    if (look.openFailedOnContents() || look.openFailedOnJournal())
        return {FirstLook::SetAside, look.lastError()};
    // Only a file swapped for another kind since the header was read has
    // no reason of the library's.
    const QString reason = look.lastError().isEmpty() ? QStringLiteral("not a regular file") : look.lastError();
    Log::write("initializeDatabase : %@ : the check could not run : %@", path, reason);
    return {FirstLook::Unusable, reason};
}

// A store with damaged pages loses rows at every write, silently, and one
// whose index no longer agrees with its table (every page well-formed, as
// after a log of another store laid out alike) answers from the index what
// the table does not hold: the shared store is checked whole once it is
// open, however long that takes. The check has a connection of its own that
// only reads; until it has passed, the store's log is never folded into the
// file, so that a damaged store is set aside as it was found.
SqlDatabase::Check DatabaseTool::checkWhole(const QString &path, QString *reason, const std::atomic<bool> *stop)
{
    SqlDatabase check;
    SqlDatabase::Check verdict = SqlDatabase::Check::Failed;
    if (!OpenForOneRead(check, path, true))
        verdict = check.openFailedOnContents() ? SqlDatabase::Check::Damaged : SqlDatabase::Check::Failed;
    else
        verdict = check.checkPages(stop);
    QString why = check.lastError();
    if (why.isEmpty() && verdict != SqlDatabase::Check::Sound)
        why = verdict == SqlDatabase::Check::Damaged ? QStringLiteral("the database check failed")
                                                      : QStringLiteral("not a regular file");
    if (verdict == SqlDatabase::Check::Failed)
        Log::write("initializeDatabase : %@ : the check could not run : %@", path, why);
    if (reason)
        *reason = why;
    return verdict;
}

bool DatabaseTool::awaitsWholeCheck() const
{
    return mUnchecked.load();
}

bool DatabaseTool::wholeCheckPassed()
{
    if (!mUnchecked.load())
        return true;
    // Between transactions only, as replaceDamaged.
    if (mLockOwner.load() == std::this_thread::get_id())
        return false;
    std::unique_lock lock(mLock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    mUnchecked.store(false);
    m_db->setCheckpointOnClose(true);
    m_db->tryQuery({QStringLiteral("PRAGMA wal_autocheckpoint=8192;"), {}});
    // What the open left to now.
    if (std::exchange(mNullFlagsPending, false))
        checkNULLValue(DatabaseSchema::entryTable(), {{QStringLiteral("entry.flag"), 0}});
    compactIfMostlyFree();
    return true;
}

DatabaseTool::Replacement DatabaseTool::replaceDamaged(const QString &reason, QString *notice, QString *error)
{
    // Between transactions only; this thread's own (a merge waiting in an
    // event loop) ends first.
    if (mLockOwner.load() == std::this_thread::get_id())
        return Replacement::Busy;
    std::unique_lock lock(mLock, std::try_to_lock);
    if (!lock.owns_lock())
        return Replacement::Busy;
    mLockOwner.store(std::this_thread::get_id());
    const auto released = qScopeGuard([this] { mLockOwner.store(std::thread::id()); });
    // Closed without folding the log into the file: both go as they are.
    m_db->close();
    ++mOutsideWrites;
    {
        std::lock_guard counts(mLaunchCountsLock);
        mLaunchCounts.reset();
    }
    mOldestEntryDic.clear();
    mOldestEntryDicRead = false;
    mDownloadedLinks.clear();
    mUploadedDigest.clear();
    mStatements = {};
    mUnchecked.store(false);
    mNullFlagsPending = false;
    if (!setAside(mPath, reason, notice, error))
        return Replacement::Failed; // left closed: a damaged store is not used
    if (!openSteps(true, false)) {
        const QString why = m_db->lastError();
        Log::write("initWithPath : %@ : Error : %@", mPath, why);
        m_db->close();
        if (error)
            *error = why;
        return Replacement::Failed;
    }
    return Replacement::Done;
}

bool DatabaseTool::setAside(const QString &path, const QString &reason, QString *notice, QString *error)
{
    Log::write("initializeDatabase : %@ : damaged : %@", path, reason);
    const QString folder = SupportFolder::filePath(QStringLiteral("backup"));
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString kept = QDir(folder).filePath(QStringLiteral("Mivora_%1.db").arg(stamp));
    // A name free for the file and each of its logs: nothing is replaced.
    const auto taken = [](const QString &name) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            const QFileInfo info(name + QLatin1String(suffix));
            if (info.exists() || info.isSymLink())
                return true;
        }
        return false;
    };
    for (int n = 1; taken(kept); ++n)
        kept = QDir(folder).filePath(QStringLiteral("Mivora_%1-%2.db").arg(stamp).arg(n));
    // All or nothing: the log goes with its file (beside a new store it
    // would be read as that store's), and a file that stays keeps its log
    // (without it, the last transactions are lost). A log is never deleted.
    static const char *const kLogs[] = {"-wal", "-shm", "-journal"};
    QStringList moved;
    bool ok = true;
    for (const char *suffix : kLogs) {
        const QString log = path + QLatin1String(suffix);
        if (!QFileInfo::exists(log) && !QFileInfo(log).isSymLink())
            continue;
        if (!QFile::rename(log, kept + QLatin1String(suffix))) {
            ok = false;
            break;
        }
        moved << QLatin1String(suffix);
    }
    ok = ok && QFile::rename(path, kept);
    if (!ok) {
        for (const QString &suffix : std::as_const(moved)) {
            if (!QFile::rename(kept + suffix, path + suffix))
                Log::write("initializeDatabase : %@ : could not be put back beside %@", kept + suffix, path);
        }
        const QString why = tr("The database is damaged (%1) and could not be moved to %2.").arg(reason, folder);
        Log::write("initializeDatabase : %@", why);
        if (error)
            *error = why;
        return false;
    }
    if (notice)
        *notice = tr("The database was damaged (%1). It has been kept as %2, and a new, empty database has been "
                     "started: entries are loaded again from the feeds.")
                      .arg(reason, kept);
    return true;
}

void DatabaseTool::tellWriteFailure(const QString &reason)
{
    Log::write("endTransaction : Error : %@", reason);
    if (!mWriteFailureTold.exchange(true))
        ExceptionAlert::postAlert(QString(), tr("New entries could not be stored in the database (%1).").arg(reason));
}

DatabaseTool *DatabaseTool::defaultDatabase()
{
    return s_self;
}

void DatabaseTool::finalizeDatabase()
{
    delete s_self;
    s_self = nullptr;
}

QString DatabaseTool::defaultPath()
{
    return SupportFolder::filePath(QStringLiteral("Mivora.db"));
}

std::unique_ptr<DatabaseTool> DatabaseTool::initWithPath(const QString &path, QString *error, bool setNullFlags)
{
    return openStore(path, error, setNullFlags, false);
}

std::unique_ptr<DatabaseTool> DatabaseTool::openStore(const QString &path, QString *error, bool setNullFlags,
                                                      bool unchecked)
{
    std::unique_ptr<DatabaseTool> tool(new DatabaseTool);
    tool->mPath = path;
    // Anything but a regular file (a FIFO, a device, a folder) is no store.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        Log::write("initWithPath : %@ : Error : not a regular file", path);
        if (error)
            *error = QStringLiteral("not a regular file");
        return nullptr;
    }
    if (!tool->openSteps(setNullFlags, unchecked)) {
        const QString reason = tool->m_db->lastError();
        Log::write("initWithPath : %@ : Error : %@", path, reason);
        if (error)
            *error = reason;
        return nullptr;
    }
    return tool;
}

bool DatabaseTool::openSteps(bool setNullFlags, bool unchecked)
{
    if (!m_db->open(mPath))
        return false;
    // Not yet checked whole: the log stays apart from the file, even at the
    // close, until the check has passed.
    mUnchecked.store(unchecked);
    if (unchecked)
        m_db->setCheckpointOnClose(false);
    if (!setupForMivora() || !prepareStatements())
        return false;
    // Not yet checked whole: nothing is written that need not be, so that a
    // damaged store is set aside as it was found; null flags are set once
    // the check has passed.
    mNullFlagsPending = setNullFlags && unchecked;
    if (setNullFlags && !unchecked)
        checkNULLValue(DatabaseSchema::entryTable(), {{QStringLiteral("entry.flag"), 0}});
    // Every feed becomes its own small commit: with a log, a commit appends
    // to it instead of syncing the file several times.
    if (!m_db->useWriteAheadLog())
        Log::write("initWithPath : %@ : Error : %@", mPath, m_db->lastError());
    // A feed's writes touch a few pages of the table and its index, which a
    // 2 MB cache holds; a larger one only grows the process (every cached
    // page is memory of its own) and slows reads over a whole index, such as
    // the unread counts at start, which then fault in fresh memory page by
    // page. The log is folded into the file in fewer, larger checkpoints.
    m_db->tryQuery({QStringLiteral("PRAGMA cache_size=-2048;"), {}});
    m_db->tryQuery({unchecked ? QStringLiteral("PRAGMA wal_autocheckpoint=0;")
                              : QStringLiteral("PRAGMA wal_autocheckpoint=8192;"),
                    {}});
    if (!unchecked)
        compactIfMostlyFree();
    return true;
}

// Rebuilding a large file takes seconds; it pays only once much of it is
// free. The optimise command compacts whatever the free share.
void DatabaseTool::compactIfMostlyFree()
{
    qint64 freePages = 0;
    qint64 pages = 0;
    if (m_db->pageCounts(&freePages, &pages) && freePages * 4 > pages && !m_db->compact())
        Log::write("initWithPath : %@ : Error : %@", mPath, m_db->lastError());
}

bool DatabaseTool::prepareStatements()
{
    const auto prepare = [this](const char *text) { return m_db->prepare(QString::fromLatin1(text)); };
    Statements &s = mStatements;
    s.feedLookup = prepare("SELECT ROWID FROM feed WHERE rdf_uri=? LIMIT 2;");
    s.feedInsert = prepare("INSERT INTO feed (rdf_uri,link,title,description,date,creator) VALUES (?,?,?,?,?,?);");
    s.feedUpdate =
        prepare("UPDATE feed SET rdf_uri=?,link=?,title=?,description=?,date=?,creator=? WHERE ROWID=?;");
    // Only what the read-status rule and the flag need of a stored entry.
    s.entryLookup = prepare("SELECT ROWID,date,read_status,flag FROM entry WHERE link=? AND rdf_uri=? LIMIT 2;");
    s.entryInsert = prepare("INSERT INTO entry (rdf_uri,link,title,description,date,creator,content,category,"
                            "read_status,flag) VALUES (?,?,?,?,?,?,?,?,?,?);");
    // An entry downloaded again unchanged is not written again: the row
    // would end the same, and a reload rewrites most of a feed's pages. The
    // address and link are the ones the row was found by, so they are not
    // set again: an index column in the SET list rewrites the index entry.
    s.entryUpdate = prepare("UPDATE entry SET title=?1,description=?2,date=?3,creator=?4,content=?5,category=?6,"
                            "read_status=?7,flag=?8 WHERE ROWID=?9 AND (title IS NOT ?1 OR description IS NOT ?2 "
                            "OR date IS NOT ?3 OR creator IS NOT ?4 OR content IS NOT ?5 OR category IS NOT ?6 OR "
                            "read_status IS NOT ?7 OR flag IS NOT ?8);");
    s.entryUpdateKeepDate = prepare("UPDATE entry SET title=?1,description=?2,creator=?3,content=?4,category=?5,"
                                    "read_status=?6,flag=?7 WHERE ROWID=?8 AND (title IS NOT ?1 OR description IS "
                                    "NOT ?2 OR creator IS NOT ?3 OR content IS NOT ?4 OR category IS NOT ?5 OR "
                                    "read_status IS NOT ?6 OR flag IS NOT ?7);");
    // What the user flagged is kept, however old.
    s.entryOlder = prepare("SELECT ROWID,link FROM entry WHERE date<? AND rdf_uri=? AND NOT ifnull(flag,0);");
    s.entryDelete = prepare("DELETE FROM entry WHERE ROWID=?;");
    return s.feedLookup >= 0 && s.feedInsert >= 0 && s.feedUpdate >= 0 && s.entryLookup >= 0 && s.entryInsert >= 0
        && s.entryUpdate >= 0 && s.entryUpdateKeepDate >= 0 && s.entryOlder >= 0 && s.entryDelete >= 0;
}

bool DatabaseTool::setupForMivora()
{
    // The whole check is one transaction: a table that cannot be brought up
    // to date leaves the file as it was.
    if (!m_db->beginTransaction())
        return false;
    bool ok = true;
    for (const QString &table : DatabaseSchema::tables())
        ok = checkTable(table, DatabaseSchema::columns(table)) && ok;
    // Every load looks rows up by these columns. One index on the address
    // and link serves the lookups by address and by address and link alike;
    // the two that it replaces only cost every write. Its read status makes
    // the unread counts of all feeds one pass over the index, without
    // reading a row; the earlier index without it goes.
    ok = ok && m_db->createIndex(QStringLiteral("feed_rdf_uri"), DatabaseSchema::feedTable(), {QStringLiteral("rdf_uri")});
    ok = ok && m_db->tryQuery({QStringLiteral("DROP INDEX IF EXISTS entry_rdf_uri_link;"), {}}).ok();
    ok = ok && m_db->createIndex(QStringLiteral("entry_rdf_uri_link_read"), DatabaseSchema::entryTable(),
                                 {QStringLiteral("rdf_uri"), QStringLiteral("link"), QStringLiteral("read_status")});
    ok = ok && m_db->tryQuery({QStringLiteral("DROP INDEX IF EXISTS entry_rdf_uri;"), {}}).ok();
    ok = ok && m_db->tryQuery({QStringLiteral("DROP INDEX IF EXISTS entry_link_rdf_uri;"), {}}).ok();
    return m_db->commit() && ok;
}

bool DatabaseTool::checkTable(const QString &table, const QList<SqlColumn> &columns)
{
    if (!m_db->tables().contains(table))
        return m_db->createTable(table, columns);
    QStringList existing = m_db->columns(table);
    bool ok = true;
    for (const SqlColumn &column : columns) {
        if (existing.removeAll(column.name) == 0)
            ok = m_db->addColumn(table, column) && ok;
    }
    // Columns this version does not know go, with their data.
    for (const QString &unknown : std::as_const(existing))
        ok = m_db->dropColumn(table, unknown) && ok;
    return ok;
}

void DatabaseTool::checkNULLValue(const QString &table, const QVariantMap &defaultValues)
{
    for (auto it = defaultValues.cbegin(); it != defaultValues.cend(); ++it) {
        QString keyTable;
        QString column;
        if (!DatabaseSchema::splitKey(it.key(), &keyTable, &column) || keyTable != table)
            continue;
        m_db->tryQuery({QStringLiteral("UPDATE %1 SET %2=? WHERE %2 ISNULL;").arg(table, column), {it.value()}});
    }
}

// Read when a merge first needs it, not at open: it takes a pass over
// every entry, which would lengthen every start. A cut-off recorded before
// then is newer than what the rows say, and stays.
void DatabaseTool::setupOldestEntryDic()
{
    if (mOldestEntryDicRead)
        return;
    mOldestEntryDicRead = true;
    const SqlResult result = m_db->tryQuery(
        {QStringLiteral("SELECT entry.rdf_uri,min(entry.date) FROM entry WHERE NOT ifnull(entry.flag,0) "
                        "GROUP BY entry.rdf_uri;"),
         {}});
    for (const QVariantMap &row : result.rows()) {
        const QDateTime date = SqlDateText::fromText(row.value(QStringLiteral("min(entry.date)")).toString());
        const QString address = row.value(QStringLiteral("entry.rdf_uri")).toString();
        if (date.isValid() && !address.isEmpty() && !mOldestEntryDic.contains(address))
            mOldestEntryDic.insert(address, date);
    }
}

bool DatabaseTool::setFeed(ChannelInfo *channel, const QString &rdfUri)
{
    const QString link = channel ? nonNull(channel->link()) : QStringLiteral("");
    const QDateTime date = channel ? channel->date() : QDateTime();
    QVariantList values{nonNull(rdfUri),
                        link,
                        channel ? nonNull(channel->title()) : QStringLiteral(""),
                        channel ? nonNull(channel->description()) : QStringLiteral(""),
                        date.isValid() ? date : now(),
                        channel ? nonNull(channel->creator()) : QStringLiteral("")};
    QList<QVariantList> found;
    const bool looked = m_db->runPrepared(mStatements.feedLookup, {rdfUri}, &found);
    bool ok = false;
    if (looked && found.size() == 1) {
        values << found[0].value(0).toLongLong();
        ok = m_db->runPrepared(mStatements.feedUpdate, values);
    } else {
        ok = m_db->runPrepared(mStatements.feedInsert, values);
    }
    if (!ok)
        Log::write("setFeed : %@ : Error : %@", link, m_db->lastError());
    return ok;
}

bool DatabaseTool::setEntry(const EntryInfo *entry, const QString &rdfUri)
{
    if (!entry)
        return false;
    const QString link = entry->link();
    if (link.isEmpty() || rdfUri.isEmpty())
        return false;
    QString title = entry->title();
    if (title.isEmpty())
        title = tr("no title");
    title = MVString::replaceHTMLCharacterReferences(title);
    const QDateTime date = entry->date();
    mDownloadedLinks[rdfUri].insert(link);

    QList<QVariantList> found;
    const bool looked = m_db->runPrepared(mStatements.entryLookup, {link, rdfUri}, &found);
    bool ok = false;
    if (looked && found.size() == 1) {
        // ROWID, date, read_status, flag of the entry seen before.
        const QVariantList &stored = found[0];
        const QVariant storedDate = stored.value(1);
        const int comparison = compareDates(storedDate, date.isValid() ? QVariant(date) : storedDate);
        const QVariant storedFlag = stored.value(3);
        QVariantList values{title, nonNull(entry->description())};
        if (date.isValid())
            values << date;
        values << nonNull(entry->creator()) << nonNull(entry->content()) << nonNull(entry->category())
               << MergeReadStatus().merge(stored.value(2), QVariant(), comparison)
               << (isMissing(storedFlag) ? QVariant(0) : storedFlag) << stored.value(0).toLongLong();
        ok = m_db->runPrepared(date.isValid() ? mStatements.entryUpdate : mStatements.entryUpdateKeepDate, values);
    } else {
        ok = m_db->runPrepared(mStatements.entryInsert,
                               {rdfUri, link, title, nonNull(entry->description()), date.isValid() ? date : now(),
                                nonNull(entry->creator()), nonNull(entry->content()), nonNull(entry->category()), 1,
                                0});
    }
    if (!ok) {
        Log::write("setEntry : %@ : Error : %@", link, m_db->lastError());
        return false;
    }
    return true;
}

bool DatabaseTool::removeFeed(const QString &rdfUri)
{
    // An empty address would select, and so delete, every row.
    if (rdfUri.isEmpty())
        return false;
    const auto counted = qScopeGuard([this] { ++mOutsideWrites; });
    QList<qint64> feedRows;
    const SqlResult feeds = m_db->tryQuery({QStringLiteral("SELECT ROWID FROM feed WHERE rdf_uri=?;"), {rdfUri}});
    for (const QVariantMap &row : feeds.rows())
        feedRows << row.value(QStringLiteral("feed.ROWID")).toLongLong();
    const bool result = feeds.ok() && m_db->deleteRows(DatabaseSchema::feedTable(), feedRows);

    QList<qint64> entryRows;
    const SqlResult entries = m_db->tryQuery({QStringLiteral("SELECT ROWID FROM entry WHERE rdf_uri=?;"), {rdfUri}});
    for (const QVariantMap &row : entries.rows())
        entryRows << row.value(QStringLiteral("entry.ROWID")).toLongLong();
    if (entries.ok())
        m_db->deleteRows(DatabaseSchema::entryTable(), entryRows);
    return result;
}

namespace {

// Below this many feeds a selection is read through the address index
// without first counting its entries.
constexpr int kEntryScanMinFeeds = 32;

// The UTC milliseconds of a stored date text ("2024-01-31 23:59:00 +0100",
// the stored form), read in place; EntryRow::noDate when it is not one.
qint64 StoredDateMs(QByteArrayView text)
{
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':' || text[19] != ' ' || (text[20] != '+' && text[20] != '-'))
        return EntryRow::noDate;
    bool ok = true;
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = text[i];
            ok = ok && c >= '0' && c <= '9';
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int zoneHours = number(21, 2);
    const int zoneMinutes = number(23, 2);
    if (!ok || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59 || zoneHours > 23
        || zoneMinutes > 59)
        return EntryRow::noDate;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || year == 0)
        return EntryRow::noDate;
    // Days since 1970-01-01 of the civil date (proleptic Gregorian).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const qint64 days = static_cast<qint64>(era) * 146097 + dayOfEra - 719468;
    const int offset = (zoneHours * 3600 + zoneMinutes * 60) * (text[20] == '-' ? -1 : 1);
    return ((days * 86400) + hour * 3600 + minute * 60 + second - offset) * 1000;
}

} // namespace

QList<EntryRow> DatabaseTool::entryRows(const QStringList &rdfUris, bool unreadOnly)
{
    QList<EntryRow> rows;
    // Each address once: the join below would repeat the rows of one given
    // twice. A row names its feed by its place in this list.
    QStringList uris;
    QSet<QString> seen;
    for (const QString &uri : rdfUris) {
        if (!seen.contains(uri)) {
            seen.insert(uri);
            uris << uri;
        }
    }
    if (uris.isEmpty())
        return rows;
    const QVariant addresses = jsonArray(uris);

    // A selection holding a large share of the entries reads the table in
    // its stored order: one probe of the address index per row costs twice
    // as much there. A few feeds are found through the index.
    bool scan = false;
    qint64 selected = -1;
    if (uris.size() >= kEntryScanMinFeeds) {
        qint64 table = 0;
        m_db->readRows({QStringLiteral("SELECT count(*) FROM json_each(?) AS feeds JOIN entry ON "
                                       "entry.rdf_uri=feeds.value;"),
                        {addresses}},
                       [&](const SqlRow &row) {
                           selected = row.integer(0);
                           return false;
                       });
        m_db->readRows({QStringLiteral("SELECT max(ROWID) FROM entry;"), {}}, [&](const SqlRow &row) {
            table = row.integer(0);
            return false;
        });
        scan = selected * 4 >= table;
    }
    // The feed of a row read by the scan, from its address's bytes.
    std::vector<QByteArray> keys;
    std::unordered_map<std::string_view, int> feedOfAddress;
    if (scan) {
        keys.reserve(static_cast<size_t>(uris.size()));
        for (const QString &uri : std::as_const(uris))
            keys.push_back(uri.toUtf8());
        for (size_t i = 0; i < keys.size(); ++i)
            feedOfAddress.emplace(std::string_view(keys[i].constData(), static_cast<size_t>(keys[i].size())),
                                  static_cast<int>(i));
    }

    // Rows come unordered and are sorted here by their dates as numbers,
    // unless a date is not in the stored form: then the store orders them.
    const auto read = [&](bool ordered, bool *sortable) {
        rows.clear();
        // Room for every row at once: growing a list of 100,000 rows moves
        // them again and again.
        if (!unreadOnly && selected > 0)
            rows.reserve(selected);
        QString statement =
            scan && !ordered
                ? QStringLiteral("SELECT entry.ROWID,entry.rdf_uri,entry.title,entry.date,entry.read_status,entry.flag "
                                 "FROM entry WHERE +entry.rdf_uri IN (SELECT value FROM json_each(?))")
                : QStringLiteral("SELECT entry.ROWID,feeds.key,entry.title,entry.date,entry.read_status,entry.flag "
                                 "FROM json_each(?) AS feeds JOIN entry ON entry.rdf_uri=feeds.value");
        QVariantList values{addresses};
        if (unreadOnly) {
            statement += scan && !ordered ? QStringLiteral(" AND entry.read_status=?")
                                          : QStringLiteral(" WHERE entry.read_status=?");
            values << 1;
        }
        if (ordered)
            statement += QStringLiteral(" ORDER BY entry.date DESC, entry.ROWID ASC");
        statement += u';';
        const bool byAddress = scan && !ordered;
        return m_db->readRows({statement, values}, [&](const SqlRow &row) {
            EntryRow entry;
            entry.rowId = row.integer(0);
            qint64 feed = -1;
            if (byAddress) {
                const QByteArrayView address = row.utf8(1);
                const auto found =
                    feedOfAddress.find(std::string_view(address.data(), static_cast<size_t>(address.size())));
                feed = found == feedOfAddress.end() ? -1 : found->second;
            } else {
                feed = row.integer(1);
            }
            if (feed >= 0 && feed < uris.size())
                entry.rdfUri = uris.at(feed);
            entry.title = row.text(2);
            entry.dateMs = StoredDateMs(row.utf8(3));
            if (entry.dateMs == EntryRow::noDate && !row.isNull(3))
                *sortable = false;
            entry.hasReadStatus = !row.isNull(4);
            entry.readStatus = static_cast<qint32>(row.integer(4));
            entry.hasFlag = !row.isNull(5);
            entry.flag = static_cast<qint32>(row.integer(5));
            rows << std::move(entry);
            return true;
        });
    };
    bool sortable = true;
    bool ok = read(false, &sortable);
    if (ok && sortable) {
        // Newest first, a missing date last, equal dates by row id: the
        // store's order for dates in the stored form. The keys are sorted,
        // and each row then moved once to its place.
        struct Key {
            qint64 dateMs;
            qint64 rowId;
            qsizetype index;
        };
        std::vector<Key> keys;
        keys.reserve(static_cast<size_t>(rows.size()));
        for (qsizetype i = 0; i < rows.size(); ++i)
            keys.push_back({rows.at(i).dateMs, rows.at(i).rowId, i});
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
            return a.dateMs != b.dateMs ? a.dateMs > b.dateMs : a.rowId < b.rowId;
        });
        // Place j takes the row that was at keys[j].index, cycle by cycle.
        EntryRow *data = rows.data();
        std::vector<bool> placed(keys.size(), false);
        for (size_t start = 0; start < keys.size(); ++start) {
            if (placed[start])
                continue;
            EntryRow held = std::move(data[start]);
            size_t at = start;
            for (;;) {
                placed[at] = true;
                const size_t from = static_cast<size_t>(keys[at].index);
                if (from == start) {
                    data[at] = std::move(held);
                    break;
                }
                data[at] = std::move(data[from]);
                at = from;
            }
        }
    } else if (ok) {
        ok = read(true, &sortable);
    }
    if (!ok) {
        Log::write("entryRows : Error : %@", m_db->lastError());
        rows.clear();
    }
    // The list keeps these rows as long as they are shown: no spare room.
    rows.squeeze();
    return rows;
}

QList<QVariantMap> DatabaseTool::entriesWithRowIds(const QList<qint64> &rowIds)
{
    if (rowIds.isEmpty())
        return {};
    QJsonArray ids;
    for (const qint64 id : rowIds)
        ids.append(id);
    QList<QVariantMap> found = performQuery(
        {QStringLiteral("SELECT entry.* FROM json_each(?) AS ids JOIN entry ON entry.ROWID=ids.value "
                        "ORDER BY ids.key;"),
         {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))}});
    return found;
}

int DatabaseTool::feedWithUnreadEntries(const QStringList &rdfUris, int from, bool forward)
{
    // The feeds are asked one at a time in the order of the walk, which ends
    // at the first with an unread entry. Each question reads the address
    // index where that feed's entries lie, about a page of its own, and an
    // index larger than the page cache (as the store's soon is) makes each
    // a read of the file: one statement over the whole list, sorted by the
    // feeds' places, asked every feed before it could pick the first.
    static const QString statement =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry WHERE entry.rdf_uri=? AND entry.read_status=1);");
    const int count = static_cast<int>(rdfUris.size());
    const int step = forward ? 1 : -1;
    for (int feed = forward ? std::max(from + 1, 0) : std::min(from - 1, count - 1); feed >= 0 && feed < count;
         feed += step) {
        bool unread = false;
        if (!m_db->readRows({statement, {rdfUris[feed]}}, [&](const SqlRow &row) {
                unread = row.integer(0) != 0;
                return false;
            })) {
            Log::write("feedWithUnreadEntries : Error : %@", m_db->lastError());
            return -1;
        }
        if (unread)
            return feed;
    }
    return -1;
}

QList<QVariantMap> DatabaseTool::entriesWithURI(const QString &rdfUri)
{
    if (rdfUri.isNull())
        return performQuery({QStringLiteral("SELECT * FROM entry;"), {}});
    return select(DatabaseSchema::entryTable(), {{QStringLiteral("entry.rdf_uri"), rdfUri}},
                  {{QStringLiteral("entry.date"), false}, {QStringLiteral("entry.ROWID"), true}});
}

QList<QVariantMap> DatabaseTool::feeds()
{
    return performQuery({QStringLiteral("SELECT * FROM %1;").arg(DatabaseSchema::feedTable()), {}});
}

QList<QVariantMap> DatabaseTool::select(const QString &table, const QVariantMap &where, const QList<SortKey> &sort)
{
    if (table.isEmpty())
        return {};
    if (DatabaseSchema::columns(table).isEmpty()) {
        Log::write("select : unknown table : %@", table);
        return {};
    }
    QStringList conditions;
    QVariantList values;
    for (auto it = where.cbegin(); it != where.cend(); ++it) {
        if (!it.value().isValid() || it.value().isNull())
            continue;
        QString keyTable;
        QString column;
        if (!DatabaseSchema::splitKey(it.key(), &keyTable, &column) || keyTable != table) {
            Log::write("select : unknown column : %@", it.key());
            return {};
        }
        conditions << MakeTableColumn(table, column) + QStringLiteral("=?");
        values << it.value();
    }
    QStringList order;
    for (const SortKey &key : sort) {
        QString keyTable;
        QString column;
        if (!DatabaseSchema::splitKey(key.key, &keyTable, &column) || keyTable != table) {
            Log::write("select : unknown column : %@", key.key);
            return {};
        }
        order << MakeTableColumn(table, column) + (key.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    QString statement = QStringLiteral("SELECT * FROM ") + table;
    if (!conditions.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!order.isEmpty())
        statement += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return performQuery({statement + u';', values});
}

QList<QVariantMap> DatabaseTool::performQuery(const SqlQuery &query)
{
    if (query.statement.isEmpty())
        return {};
    ++mQueriesPerformed;
    // Counted once the statement has run, whatever its outcome.
    const bool reads = query.statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    const auto counted = qScopeGuard([this, reads] {
        if (!reads)
            ++mOutsideWrites;
    });
    try {
        SqlResult result = m_db->query(query);
        if (!result.ok()) {
            const QString error = m_db->lastError();
            if (!error.isEmpty())
                Log::write("performQuery : %@", error);
            return {};
        }
        return std::move(result).rows();
    } catch (const SqlException &exception) {
        ExceptionAlert::post(Log::text("%@, %@ : %@, %@, %@", "DatabaseTool", "performQuery:", exception.name(),
                                       exception.reason(), ""));
        return {};
    }
}

bool DatabaseTool::setRowValues(const QVariantMap &row, bool overWrite)
{
    if (row.isEmpty())
        return false;
    // Counted once the row is written (or refused).
    const auto counted = qScopeGuard([this] { ++mOutsideWrites; });
    const QString firstKey = row.firstKey();
    const QString table = firstKey.left(firstKey.indexOf(u'.'));
    // Only our own tables and columns may name what is written, whatever a
    // merged file holds.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        QString keyTable;
        QString column;
        if (!DatabaseSchema::splitKey(it.key(), &keyTable, &column) || keyTable != table) {
            Log::write("setRowValues : unknown column : %@", it.key());
            return false;
        }
    }
    const QString keyColumn = DatabaseSchema::keyColumn(table);
    const QVariant keyValue = row.value(MakeTableColumn(table, keyColumn));
    const QVariant address = row.value(MakeTableColumn(table, QStringLiteral("rdf_uri")));
    if (table.isEmpty() || isMissing(keyValue) || isMissing(address))
        return false;

    const SqlResult found = m_db->tryQuery(
        {QStringLiteral("SELECT * FROM %1 WHERE %2=? AND rdf_uri=?;").arg(table, keyColumn), {keyValue, address}});
    const bool exists = found.ok() && found.rowCount() == 1;
    const QString dateKey = MakeTableColumn(table, QStringLiteral("date"));
    int comparison = 0;
    if (!overWrite) {
        if (exists) {
            comparison = compareDates(found.rows()[0].value(dateKey), row.value(dateKey));
        } else if (table == DatabaseSchema::entryTable()) {
            // Entries older than what the feed keeps are not brought back,
            // unless the user flagged them: the history cut keeps those too.
            setupOldestEntryDic();
            const QDateTime oldest = mOldestEntryDic.value(address.toString());
            const QDateTime date = dateOf(row.value(dateKey));
            if (oldest.isValid() && date.isValid() && oldest.toSecsSinceEpoch() - date.toSecsSinceEpoch() > 0
                && !isFlagged(row.value(MakeTableColumn(table, QStringLiteral("flag")))))
                return true;
        }
    }

    const QString rowIdKey = MakeTableColumn(table, kRowId);
    QStringList columns;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key() == rowIdKey)
            continue;
        const QString column = it.key().mid(table.size() + 1);
        if (!exists) {
            columns << column;
            values << it.value();
            continue;
        }
        const QVariant stored = found.rows()[0].value(it.key());
        if (sameValue(stored, it.value()))
            continue;
        QVariant value = it.value();
        if (const MVMerge *rule = overWrite ? nullptr : mergeRule(it.key())) {
            value = rule->merge(stored, it.value(), comparison);
            if (sameValue(stored, value))
                continue;
        }
        columns << column;
        values << value;
    }
    if (!exists)
        return m_db->insertRow(table, columns, values);
    if (columns.isEmpty())
        return true;
    return m_db->updateRow(table, found.rows()[0].value(rowIdKey).toLongLong(), columns, values);
}

bool DatabaseTool::setEntryValue(const QVariantMap &row, const QString &key)
{
    const auto counted = qScopeGuard([this] { ++mOutsideWrites; });
    const QString &table = DatabaseSchema::entryTable();
    const QString keyColumn = DatabaseSchema::keyColumn(table);
    const QString addressColumn = QStringLiteral("rdf_uri");
    QString keyTable;
    QString column;
    if (!DatabaseSchema::splitKey(key, &keyTable, &column) || keyTable != table || column == keyColumn
        || column == addressColumn || column == kRowId) {
        Log::write("setEntryValue : unknown column : %@", key);
        return false;
    }
    const QVariant keyValue = row.value(MakeTableColumn(table, keyColumn));
    const QVariant address = row.value(MakeTableColumn(table, addressColumn));
    if (isMissing(keyValue) || isMissing(address))
        return false;
    return m_db
        ->tryQuery({QStringLiteral("UPDATE %1 SET %2=? WHERE %3=? AND %4=?;").arg(table, column, keyColumn, addressColumn),
                    {row.value(key), keyValue, address}})
        .ok();
}

DatabaseTool::MergeResult DatabaseTool::mergeDatabaseWithPath(const QString &path, QString *error)
{
    mIsCanceled.store(false);
    const auto refuse = [&](const QString &reason) {
        Log::write("mergeDatabaseWithPath : %@ : Error : %@", path, reason);
        if (error)
            *error = reason;
        return MergeResult::Refused;
    };
    // The file comes from elsewhere: it is opened for reading only and
    // checked whole, its schema included, before anything is read from it;
    // nothing is ever written to it.
    SqlDatabase downloaded;
    if (!downloaded.openReadOnly(path) || !downloaded.integrityCheck())
        return refuse(downloaded.lastError());
    bool current = true;
    QString reason;
    if (!DatabaseSchema::checkForeign(downloaded, &current, &reason))
        return refuse(reason);

    // A file of an older version gains its missing columns in a copy of
    // its own, removed when the merge ends.
    SqlDatabase *source = &downloaded;
    std::unique_ptr<DatabaseTool> scratch;
    const QString scratchPath = path + QStringLiteral(".scratch");
    const auto removeScratch = [&scratchPath] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(scratchPath + QLatin1String(suffix));
    };
    bool scratchMade = false;
    struct ScratchRemover {
        std::function<void()> remove;
        ~ScratchRemover() { remove(); }
    } scratchRemover{[&] {
        scratch.reset();
        if (scratchMade)
            removeScratch();
    }};
    if (!current) {
        downloaded.close();
        scratchMade = true;
        removeScratch();
        if (!QFile::copy(path, scratchPath))
            return refuse(QStringLiteral("no copy of the file could be made to bring it up to date"));
        scratch = initWithPath(scratchPath, &reason);
        if (!scratch)
            return refuse(reason);
        source = scratch->m_db.get();
    }

    const auto count = [source](const QString &table) -> qint64 {
        const SqlResult result = source->tryQuery({QStringLiteral("SELECT count(*) FROM %1;").arg(table), {}});
        return result.ok() && result.rowCount() == 1 ? result.rows()[0].value(QStringLiteral("count(*)")).toLongLong()
                                                     : -1;
    };
    const qint64 entries = count(DatabaseSchema::entryTable());
    const qint64 feeds = count(DatabaseSchema::feedTable());
    if (entries < 0 || feeds < 0)
        return refuse(source->lastError());
    const qint64 total = entries + feeds;
    if (total == 0)
        return MergeResult::Done;
    Log::write("merge all entry : %d", entries);
    MergeProgress progress{total};
    switch (mergeTable(*source, DatabaseSchema::entryTable(), &progress)) {
    case MergeStep::Merged:
        break;
    case MergeStep::Cancelled:
        return MergeResult::Cancelled;
    case MergeStep::Unreadable:
        revert();
        return refuse(source->lastError());
    }
    const SqlResult stored = m_db->tryQuery({QStringLiteral("SELECT count(*) FROM entry;"), {}});
    Log::write(" -> after merge entry : %d",
               stored.rowCount() == 1 ? stored.rows()[0].value(QStringLiteral("count(*)")).toLongLong() : 0);
    Log::write("merge all feed : %d", feeds);
    switch (mergeTable(*source, DatabaseSchema::feedTable(), &progress)) {
    case MergeStep::Merged:
        break;
    case MergeStep::Cancelled:
        return MergeResult::Cancelled;
    case MergeStep::Unreadable:
        revert();
        return refuse(source->lastError());
    }
    if (mDelegate)
        mDelegate->dbToolMergeProgress(1.0);
    return MergeResult::Done;
}

// Streams the table's rows from the other file and merges each as it is
// read: the memory of one row, whatever the file's size. Progress in whole
// hundredths, at most once a row; a cancel reverts every change of the
// transaction.
DatabaseTool::MergeStep DatabaseTool::mergeTable(SqlDatabase &source, const QString &table, MergeProgress *progress)
{
    bool cancelled = false;
    const bool read = source.forEachRow({QStringLiteral("SELECT * FROM %1;").arg(table), {}}, [&](const QVariantMap &row) {
        mergeRow(row);
        ++progress->done;
        if (mDelegate && progress->done * 100 > qint64(progress->hundredths) * progress->total) {
            mDelegate->dbToolMergeProgress(progress->hundredths / 100.0);
            ++progress->hundredths;
        }
        if (mIsCanceled.load()) {
            revert();
            cancelled = true;
            return false;
        }
        return true;
    });
    if (cancelled)
        return MergeStep::Cancelled;
    return read ? MergeStep::Merged : MergeStep::Unreadable;
}

// One row of the other file, written in merge mode inside a step of the
// transaction, so that a row that fails to write is undone alone.
void DatabaseTool::mergeRow(const QVariantMap &row)
{
    QVariantMap merged = row;
    // Null flags count as not flagged, as at every open.
    const QString flagKey = MakeTableColumn(DatabaseSchema::entryTable(), QStringLiteral("flag"));
    if (merged.contains(flagKey) && isMissing(merged.value(flagKey)))
        merged.insert(flagKey, 0);
    const bool stepped = m_db->beginStep();
    if (!setRowValues(merged, false))
        Log::write("mergeDatabaseWithPath : row not merged : %@", m_db->lastError());
    if (stepped)
        m_db->endStep();
}

QList<QVariantMap> DatabaseTool::search(const QStringList &keywords, const QStringList &rdfUris,
                                        SearchReplaceDelegate *delegate, bool isAND)
{
    QStringList words;
    for (const QString &keyword : keywords) {
        if (!keyword.isEmpty())
            words << keyword;
    }
    if (words.isEmpty())
        return {};
    QStringList groups;
    QVariantList values;
    for (const QString &word : std::as_const(words)) {
        groups << QStringLiteral("(entry.title LIKE ?1 ESCAPE '\\' OR entry.description LIKE ?1 ESCAPE '\\' OR "
                                 "entry.content LIKE ?1 ESCAPE '\\')")
                      .replace(QStringLiteral("?1"), QStringLiteral("?%1").arg(values.size() + 1));
        values << containsPattern(word);
    }
    QString statement = QStringLiteral("SELECT * FROM entry WHERE (")
        + groups.join(isAND ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + u')';
    if (!rdfUris.isEmpty()) {
        statement += QStringLiteral(" AND entry.rdf_uri IN (SELECT value FROM json_each(?%1))").arg(values.size() + 1);
        values << jsonArray(rdfUris);
    }
    statement += QStringLiteral(" ORDER BY entry.date DESC;");
    SqlResult result = m_db->tryQuery({statement, values});
    if (!result.ok()) {
        Log::write("search : Error : %@", m_db->lastError());
        return {};
    }
    QList<QVariantMap> rows = std::move(result).rows();
    if (!delegate)
        return rows;

    QStringList escaped;
    for (const QString &word : std::as_const(words))
        escaped << QRegularExpression::escape(word);
    const QRegularExpression pattern(escaped.join(u'|'), QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid()) {
        Log::write("search : Error : %@", pattern.errorString());
        return rows;
    }
    static const QStringList kMarked{QStringLiteral("entry.title"), QStringLiteral("entry.description"),
                                     QStringLiteral("entry.content")};
    QList<QVariantMap> kept;
    for (QVariantMap &row : rows) {
        bool changed = false;
        for (const QString &key : kMarked) {
            const QString text = row.value(key).toString();
            const QString marked = markMatches(text, pattern, delegate, key);
            if (marked != text) {
                row.insert(key, marked);
                changed = true;
            }
        }
        if (changed)
            kept << std::move(row);
    }
    return kept;
}

QString DatabaseTool::feedLink(const QString &rdfUri)
{
    QString link;
    m_db->readRows({QStringLiteral("SELECT link FROM feed WHERE rdf_uri=? LIMIT 1;"), {rdfUri}},
                   [&link](const SqlRow &row) {
                       link = row.text(0);
                       return false;
                   });
    return link;
}

bool DatabaseTool::holdsFeed(const QString &rdfUri)
{
    bool held = false;
    m_db->readRows({QStringLiteral("SELECT 1 FROM feed WHERE rdf_uri=? LIMIT 1;"), {rdfUri}},
                   [&held](const SqlRow &) {
                       held = true;
                       return false;
                   });
    return held;
}

int DatabaseTool::countUnreadRows(const QString &rdfUri)
{
    const SqlResult result =
        m_db->tryQuery({QStringLiteral("SELECT count(*) FROM entry WHERE rdf_uri=? AND read_status=?;"), {rdfUri, 1}});
    if (!result.ok() || result.rowCount() != 1)
        return 0;
    return result.rows()[0].value(QStringLiteral("count(*)")).toInt();
}

bool DatabaseTool::countUnreadRowsByFeed(QHash<QString, int> *counts)
{
    {
        std::lock_guard lock(mLaunchCountsLock);
        std::optional<QHash<QString, int>> launch = std::exchange(mLaunchCounts, std::nullopt);
        if (launch && m_db->rowsChanged() == mLaunchCountsMark) {
            *counts = std::move(*launch);
            return true;
        }
    }
    return readUnreadCounts(*m_db, counts);
}

bool DatabaseTool::readUnreadCounts(SqlDatabase &db, QHash<QString, int> *counts)
{
    counts->clear();
    QHash<QString, int> found;
    // Counted from the address, link and read status index alone: the rows
    // themselves are never read.
    const bool ok = db.readRows(
        {QStringLiteral("SELECT rdf_uri,count(*) FROM entry WHERE read_status=1 GROUP BY rdf_uri;"), {}},
        [&found](const SqlRow &row) {
            found.insert(row.text(0), static_cast<int>(std::clamp<qint64>(row.integer(1), 0, INT_MAX)));
            return true;
        });
    if (!ok)
        return false;
    *counts = std::move(found);
    return true;
}

bool DatabaseTool::updateHistory(const QString &rdfUri, const QDateTime &cutoff)
{
    // An empty address would select the old entries of every feed.
    if (rdfUri.isEmpty())
        return false;
    const QSet<QString> downloaded = mDownloadedLinks.take(rdfUri);
    QList<QVariantList> old;
    const bool looked = m_db->runPrepared(mStatements.entryOlder, {cutoff, rdfUri}, &old);
    mOldestEntryDic.insert(rdfUri, cutoff);
    if (!looked)
        return false;
    for (const QVariantList &row : std::as_const(old)) {
        if (!downloaded.contains(row.value(1).toString())
            && !m_db->runPrepared(mStatements.entryDelete, {row.value(0).toLongLong()}))
            return false;
    }
    return true;
}

bool DatabaseTool::clearHistory()
{
    const auto counted = qScopeGuard([this] { ++mOutsideWrites; });
    mOldestEntryDic.clear();
    mOldestEntryDicRead = true; // no entry is left to read it from
    return m_db->deleteAllRows(DatabaseSchema::entryTable());
}

bool DatabaseTool::checkFeedsAndOptimize(const QStringList &rdfUris)
{
    const QSet<QString> kept(rdfUris.cbegin(), rdfUris.cend());
    const SqlResult stored = m_db->tryQuery({QStringLiteral("SELECT ROWID,rdf_uri FROM feed;"), {}});
    bool ok = stored.ok();
    QList<qint64> withoutAddress;
    for (const QVariantMap &row : stored.rows()) {
        const QString address = row.value(QStringLiteral("feed.rdf_uri")).toString();
        if (address.isEmpty())
            withoutAddress << row.value(QStringLiteral("feed.ROWID")).toLongLong();
        else if (!kept.contains(address))
            ok = removeFeed(address) && ok;
    }
    // removeFeed refuses an empty address; such rows go by their row ids.
    ok = m_db->deleteRows(DatabaseSchema::feedTable(), withoutAddress) && ok;
    // A compaction folds the log into the file: not before the store has
    // been checked whole. The next optimise compacts it.
    if (!mUnchecked.load() && !m_db->compact()) {
        Log::write("checkFeedsAndOptimize : Error : %@", m_db->lastError());
        ok = false;
    }
    return ok;
}

bool DatabaseTool::beginTransaction()
{
    if (mLockOwner.load() == std::this_thread::get_id())
        qFatal("DatabaseTool: a transaction is already open on this thread");
    mLock.lock();
    mLockOwner.store(std::this_thread::get_id());
    mDownloadedLinks.clear();
    if (m_db->beginTransaction())
        return true;
    const QString reason = m_db->lastError();
    Log::write("beginTransaction : Error : %@", reason);
    mLockOwner.store(std::thread::id());
    mLock.unlock();
    tellWriteFailure(reason);
    return false;
}

bool DatabaseTool::endTransaction()
{
    return finishTransaction(true);
}

// Ending a transaction on a thread that holds none would leave the lock
// taken for ever (or release another thread's): stop at the fault.
bool DatabaseTool::finishTransaction(bool keep)
{
    if (mLockOwner.load() != std::this_thread::get_id())
        qFatal("DatabaseTool: endTransaction on a thread that holds no transaction");
    const bool ok = keep ? m_db->commit() : m_db->rollback();
    // The reason is read while the lock is still held.
    const QString failure = keep && !ok ? m_db->lastError() : QString();
    mDownloadedLinks.clear();
    mLockOwner.store(std::thread::id());
    mLock.unlock();
    if (keep && !ok)
        tellWriteFailure(failure);
    return ok;
}

DatabaseTool::Transaction::Transaction(DatabaseTool *store)
    : mStore(store && store->beginTransaction() ? store : nullptr)
{
}

DatabaseTool::Transaction::~Transaction()
{
    rollback();
}

bool DatabaseTool::Transaction::commit()
{
    DatabaseTool *store = std::exchange(mStore, nullptr);
    return store && store->finishTransaction(true);
}

void DatabaseTool::Transaction::rollback()
{
    if (DatabaseTool *store = std::exchange(mStore, nullptr))
        store->finishTransaction(false);
}

void DatabaseTool::saveIfNeeded()
{
    if (m_db->hasChanges())
        m_db->save();
}

bool DatabaseTool::checkpoint()
{
    if (mLockOwner.load() == std::this_thread::get_id())
        qFatal("DatabaseTool: checkpoint inside a transaction");
    std::lock_guard<std::mutex> lock(mLock);
    // A store not yet checked whole keeps its log apart from its file.
    if (mUnchecked.load())
        return false;
    // Columns: busy, pages in the log, pages folded back (-1 without a log).
    const SqlResult passive = m_db->tryQuery({QStringLiteral("PRAGMA wal_checkpoint(PASSIVE);"), {}});
    if (!passive.ok() || passive.rows().isEmpty())
        return false;
    const QVariantMap counts = passive.rows().first();
    const qint64 logPages = counts.value(QStringLiteral("log")).toLongLong();
    if (logPages <= 0)
        return logPages == 0;
    if (counts.value(QStringLiteral("busy")).toInt() != 0
        || counts.value(QStringLiteral("checkpointed")).toLongLong() != logPages)
        return false; // a reader still needs part of the log: next time
    // Everything is in the file: the truncation has nothing left to copy and
    // only resets the log, which it does only when no reader is in it.
    const SqlResult truncated = m_db->tryQuery({QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"), {}});
    return truncated.ok() && !truncated.rows().isEmpty()
        && truncated.rows().first().value(QStringLiteral("busy")).toInt() == 0;
}

bool DatabaseTool::snapshotTo(const QString &path)
{
    if (mLockOwner.load() == std::this_thread::get_id())
        qFatal("DatabaseTool: snapshotTo inside a transaction");
    std::lock_guard<std::mutex> lock(mLock);
    if (m_db->snapshotTo(path))
        return true;
    Log::write("snapshotTo : %@ : Error : %@", path, m_db->lastError());
    return false;
}

void DatabaseTool::revert()
{
    m_db->revert();
}

SqlQuery DatabaseTool::entriesQuery(const QStringList &rdfUris, bool unreadOnly)
{
    if (rdfUris.isEmpty())
        return {};
    QVariantList values{jsonArray(rdfUris)};
    QString statement = QStringLiteral("SELECT * FROM entry WHERE entry.rdf_uri IN (SELECT value FROM json_each(?))");
    if (unreadOnly) {
        statement += QStringLiteral(" AND entry.read_status=?");
        values << 1;
    }
    return {statement + QStringLiteral(" ORDER BY entry.date DESC, entry.ROWID ASC;"), values};
}

SqlQuery DatabaseTool::markAllAsReadQuery(const QStringList &rdfUris)
{
    if (rdfUris.isEmpty())
        return {};
    return {QStringLiteral("UPDATE entry SET read_status=? WHERE rdf_uri IN (SELECT value FROM json_each(?))"
                           " AND read_status=?;"),
            {0, jsonArray(rdfUris), 1}};
}

SqlQuery DatabaseTool::entriesWithLinksQuery(const QStringList &links)
{
    if (links.isEmpty())
        return {};
    return {QStringLiteral("SELECT * FROM entry WHERE entry.link IN (SELECT value FROM json_each(?));"),
            {jsonArray(links)}};
}

SqlQuery DatabaseTool::searchRefreshQuery(const QStringList &links)
{
    if (links.isEmpty())
        return {};
    return {QStringLiteral("SELECT entry.link,entry.read_status,entry.flag FROM entry WHERE entry.link IN "
                           "(SELECT value FROM json_each(?));"),
            {jsonArray(links)}};
}
