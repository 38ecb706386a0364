/*
 * Puts a SQLite VFS in front of the current default one. It copies the base VFS whole and replaces
 * only xOpen. Each opened file gets a small wrapper that has the base layer's own file placed
 * right after it in the same block. The wrapper's method table forwards every call to that inner
 * file, and a read first sleeps for the set delay. The base VFS and the delay are static and
 * shared by the callbacks. The VFS is registered as the default when the object is built and is
 * replaced by the base when the object is destroyed.
 */
#pragma once

// Every read of a database file takes longer by a given time while an
// object of this class lives: a slow disk, or a busy machine, for every
// connection opened meanwhile (its files are opened through a file layer
// that waits before each read and hands everything else on).

#include <sqlite3.h>

#include <chrono>
#include <thread>

class SlowReads {
public:
    explicit SlowReads(std::chrono::microseconds delay)
    {
        sDelay = delay;
        sBase = sqlite3_vfs_find(nullptr);
        mVfs = *sBase;
        mVfs.zName = "slow-reads";
        // SQLite allocates szOsFile bytes for each file, so this size makes room for the wrapper
        // and, right after it, the base layer's file that open places at file + 1.
        mVfs.szOsFile = static_cast<int>(sizeof(File)) + sBase->szOsFile;
        mVfs.xOpen = open;
        // The second argument makes this the default VFS, so connections opened without naming a
        // VFS go through it.
        sqlite3_vfs_register(&mVfs, 1);
    }
    ~SlowReads()
    {
        sqlite3_vfs_unregister(&mVfs);
        // Registering the base again with the default flag set restores it as the default.
        // Connections opened through this VFS must be closed before this point, because their
        // files call back into it.
        sqlite3_vfs_register(sBase, 1);
    }
    // Copying is disabled because SQLite keeps a pointer to mVfs while it is registered.
    SlowReads(const SlowReads &) = delete;
    SlowReads &operator=(const SlowReads &) = delete;

private:
    // The file handed out, followed in the same block by the base layer's.
    struct File {
        sqlite3_file file;
        sqlite3_file *real;
    };
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
    {
        File *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        // Null until the base open has set its own methods, so a file the base left without
        // methods also has none here.
        file->file.pMethods = nullptr;
        const int rc = sBase->xOpen(sBase, name, file->real, flags, outFlags);
        if (file->real->pMethods)
            file->file.pMethods = methods(file->real->pMethods->iVersion);
        return rc;
    }

    static const sqlite3_io_methods *methods(int version)
    {
        // One table per version from 0 to 3, zero-initialised as statics, so entries a version
        // leaves unset stay null. The tables are filled again on each open with the same
        // functions.
        static sqlite3_io_methods m[4];
        sqlite3_io_methods &io = m[version < 0 || version > 3 ? 3 : version];
        io.iVersion = version;
        io.xClose = [](sqlite3_file *f) {
            const int rc = real(f)->pMethods->xClose(real(f));
            f->pMethods = nullptr;
            return rc;
        };
        io.xRead = [](sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset) {
            // Sleeps before every read call. For example, with a 4000 µs delay, a check that makes
            // 1000 reads takes about 4 s longer.
            std::this_thread::sleep_for(sDelay);
            return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
        };
        io.xWrite = [](sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset) {
            return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
        };
        io.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
        io.xSync = [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        io.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); };
        io.xLock = [](sqlite3_file *f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
        io.xUnlock = [](sqlite3_file *f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
        io.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        io.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        io.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        io.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        // The shared-memory entries exist from version 2 onward, and the memory-mapped fetch
        // entries from version 3.
        if (version >= 2) {
            io.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
            };
            io.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            io.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
            io.xShmUnmap = [](sqlite3_file *f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
        }
        if (version >= 3) {
            io.xFetch = [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
                return real(f)->pMethods->xFetch(real(f), offset, amount, out);
            };
            io.xUnfetch = [](sqlite3_file *f, sqlite3_int64 offset, void *page) {
                return real(f)->pMethods->xUnfetch(real(f), offset, page);
            };
        }
        return &io;
    }

    // Static, because the method-table functions are captureless lambdas converted to plain
    // function pointers and can reach no per-object state.
    static inline sqlite3_vfs *sBase = nullptr;
    static inline std::chrono::microseconds sDelay{0};
    sqlite3_vfs mVfs{};
};
