// libsecret (through GLib's D-Bus) is included before Qt: GLib's headers use
// names that Qt's keyword macros would otherwise rewrite.
#include <libsecret/secret.h>

#include "Keychain.h"

#include <memory>

namespace {

// Attribute values are passed as text; integer attributes as decimal text,
// which libsecret checks against the schema.
// A generic password is found by its service and account alone, whoever
// stored it: items written by other tools (secret-tool, say) carry no
// schema name.
const SecretSchema kGenericSchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"svce", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"acct", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Unlike the generic schema, searches under this one also match the stored schema name, so only
// items written with this name are found.
const SecretSchema kInternetSchema = {
    "org.loftworks.Keychain.InternetPassword",
    SECRET_SCHEMA_NONE,
    {
        {"labl", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"acct", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"srvr", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
        {"ptcl", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
        {"path", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Deleters that let unique_ptr release GLib objects, hash tables, item lists (each item unreffed
// as the list is freed) and secret values with the matching GLib and libsecret calls.
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

struct HashDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashDeleter>;

struct ListDeleter {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ListDeleter>;

struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueDeleter>;

// Owns a GError and turns it into a message.
class Error
{
public:
    ~Error()
    {
        if (mError)
            g_error_free(mError);
    }
    // Each call needs a fresh Error, since a GError* handed to GLib must start out null; that is
    // why clearItems declares one inside its loop.
    GError** out() { return &mError; }
    explicit operator bool() const { return mError != nullptr; }
    QString message() const { return mError ? QString::fromUtf8(mError->message) : QString(); }

private:
    GError* mError = nullptr;
};

Attributes newAttributes()
{
    // Keys and values are freed with g_free, so put must give the table its own g_strdup copies.
    return Attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
}

void put(GHashTable* table, const char* name, const QString& value)
{
    // The UTF-8 temporary lives until the end of the statement, long enough for g_strdup to copy
    // it.
    g_hash_table_insert(table, g_strdup(name), g_strdup(value.toUtf8().constData()));
}

void put(GHashTable* table, const char* name, qint64 value)
{
    // Integer attributes go in as decimal text: port 443 becomes "443", and a ptcl code of
    // 0x80000000 becomes qint32 -2147483648, stored as "-2147483648".
    g_hash_table_insert(table, g_strdup(name), g_strdup(QByteArray::number(value).constData()));
}

Attributes attributesOf(const Keychain::GenericItem& item)
{
    Attributes table = newAttributes();
    put(table.get(), "svce", item.service);
    put(table.get(), "acct", item.account);
    return table;
}

Attributes attributesOf(const Keychain::InternetItem& item)
{
    Attributes table = newAttributes();
    put(table.get(), "labl", item.label);
    put(table.get(), "acct", item.account);
    put(table.get(), "srvr", item.server);
    put(table.get(), "port", qint64(item.port));
    // The protocol is a four-character code; the schema's integers are
    // signed 32-bit, so its bit pattern is kept in one.
    put(table.get(), "ptcl", qint64(static_cast<qint32>(item.protocol)));
    put(table.get(), "path", item.path);
    return table;
}

Keychain::Result failure(Keychain::Status status, const QString& message)
{
    Keychain::Result result;
    result.status = status;
    result.message = message;
    return result;
}

// The unlocked default collection, or the reason there is none. Never
// prompts: an unlock would need a prompt, and this code runs unattended.
GPtr<SecretCollection> defaultCollection(Keychain::Result* why)
{
    Error error;
    // OPEN_SESSION connects and opens the session needed to exchange secret values; on failure the
    // GError supplies the reason.
    GPtr<SecretService> service(secret_service_get_sync(
        static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION), nullptr, error.out()));
    if (!service) {
        *why = failure(Keychain::Status::Unavailable,
                       QStringLiteral("Secret Service not reachable: ") + error.message());
        return nullptr;
    }
    Error aliasError;
    // SECRET_COLLECTION_NONE asks for no unlocking or item loading; a null collection without an
    // error means no collection holds the default alias, which is reported as Locked.
    GPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, aliasError.out()));
    if (!collection) {
        if (aliasError)
            *why = failure(Keychain::Status::Unavailable,
                           QStringLiteral("Secret Service not reachable: ") + aliasError.message());
        else
            *why = failure(Keychain::Status::Locked, QStringLiteral("no default keyring"));
        return nullptr;
    }
    // A collection that exists but is locked is refused too, so each caller gets either an
    // unlocked collection or a filled-in why.
    if (secret_collection_get_locked(collection.get())) {
        *why = failure(Keychain::Status::Locked, QStringLiteral("the default keyring is locked"));
        return nullptr;
    }
    return collection;
}

Keychain::Result storeItem(const SecretSchema* schema, Attributes attributes, const QString& label,
                           const QByteArray& secret)
{
    Keychain::Result result;
    // On failure defaultCollection has already written the status and message into result.
    GPtr<SecretCollection> collection = defaultCollection(&result);
    if (!collection)
        return result;
    // The secret is passed with its explicit size, so embedded zero bytes are kept; the content
    // type marks it as opaque data.
    Value value(secret_value_new(secret.constData(), secret.size(), "application/octet-stream"));
    Error error;
    // SECRET_ITEM_CREATE_REPLACE overwrites an item whose attributes match, which keeps one item
    // per attribute set.
    GPtr<SecretItem> item(secret_item_create_sync(collection.get(), schema, attributes.get(),
                                                  label.toUtf8().constData(), value.get(),
                                                  SECRET_ITEM_CREATE_REPLACE, nullptr, error.out()));
    if (!item)
        return failure(Keychain::Status::Failed, QStringLiteral("storing the item failed: ") + error.message());
    result.status = Keychain::Status::Ok;
    return result;
}

// No match gives a null list and no error; only a GError turns why into a failure, otherwise why
// keeps what the caller set.
ItemList search(SecretCollection* collection, const SecretSchema* schema, GHashTable* attributes,
                int flags, Keychain::Result* why)
{
    Error error;
    ItemList items(secret_collection_search_sync(collection, schema, attributes,
                                                 static_cast<SecretSearchFlags>(flags), nullptr, error.out()));
    if (error)
        *why = failure(Keychain::Status::Failed, QStringLiteral("searching the keyring failed: ") + error.message());
    return items;
}

Keychain::Result lookupItem(const SecretSchema* schema, Attributes attributes)
{
    Keychain::Result result;
    GPtr<SecretCollection> collection = defaultCollection(&result);
    if (!collection)
        return result;
    // Preset to NotFound, so an empty search and matches without usable data both end as NotFound,
    // while a failed search overwrites it with Failed.
    result = failure(Keychain::Status::NotFound, QStringLiteral("no such item"));
    // SECRET_SEARCH_LOAD_SECRETS fetches the values with the search, so secret_item_get_secret
    // below can return them from the item.
    ItemList items = search(collection.get(), schema, attributes.get(), SECRET_SEARCH_LOAD_SECRETS, &result);
    for (GList* each = items.get(); each; each = each->next) {
        // secret_item_get_secret returns a new reference, which Value releases at the end of each
        // pass.
        Value value(secret_item_get_secret(static_cast<SecretItem*>(each->data)));
        if (!value)
            continue;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        // An empty value counts as no data and the loop moves to the next match; the first
        // non-empty value wins.
        if (!bytes || length == 0)
            continue;
        result.status = Keychain::Status::Ok;
        result.secret = QByteArray(bytes, static_cast<qsizetype>(length));
        result.message.clear();
        return result;
    }
    return result;
}

Keychain::Result clearItems(const SecretSchema* schema, Attributes attributes)
{
    Keychain::Result result;
    GPtr<SecretCollection> collection = defaultCollection(&result);
    if (!collection)
        return result;
    // Ok is set first, so finding no matches counts as success; a failed search or any failed
    // deletion overwrites it.
    result.status = Keychain::Status::Ok;
    // SECRET_SEARCH_ALL returns every match rather than only the first, so duplicates are all
    // deleted.
    ItemList items = search(collection.get(), schema, attributes.get(), SECRET_SEARCH_ALL, &result);
    for (GList* each = items.get(); each; each = each->next) {
        // A failed deletion does not stop the loop; the last failure's message is the one
        // returned.
        Error error;
        if (!secret_item_delete_sync(static_cast<SecretItem*>(each->data), nullptr, error.out()))
            result = failure(Keychain::Status::Failed, QStringLiteral("deleting an item failed: ") + error.message());
    }
    return result;
}

} // namespace

// The public calls pick the schema and build its attributes; a generic item takes a separate
// label, while an internet item uses its own label field.
Keychain::Result Keychain::store(const GenericItem& item, const QString& label, const QByteArray& secret)
{
    return storeItem(&kGenericSchema, attributesOf(item), label, secret);
}

Keychain::Result Keychain::lookup(const GenericItem& item)
{
    return lookupItem(&kGenericSchema, attributesOf(item));
}

Keychain::Result Keychain::clear(const GenericItem& item)
{
    return clearItems(&kGenericSchema, attributesOf(item));
}

Keychain::Result Keychain::store(const InternetItem& item, const QByteArray& secret)
{
    return storeItem(&kInternetSchema, attributesOf(item), item.label, secret);
}

Keychain::Result Keychain::lookup(const InternetItem& item)
{
    return lookupItem(&kInternetSchema, attributesOf(item));
}

Keychain::Result Keychain::clear(const InternetItem& item)
{
    return clearItems(&kInternetSchema, attributesOf(item));
}
