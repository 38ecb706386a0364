/*
 * Keeps one record for each open tag name, holding the attributes of its latest start and the text
 * that follows it until another element starts or one ends. Each record lives from its start to
 * its end.
 */
#include "TagCache.h"

void TagCache::didStartElement(const QString& tag, const XMLAttributes& attributes)
{
    // Nested elements of one name share this record: the inner start resets it and the inner end
    // erases it.
    Record& record = mTagCache[tag];
    record.content = QString();
    record.attribute = attributes;
    mContBuffer = &record.content;
}

void TagCache::foundCharacters(const QString& characters)
{
    if (!mContBuffer)
        return;
    qsizetype length = characters.size();
    // For "abc\n\t" the length drops from 5 to 3, so "abc" is appended.
    while (length > 0 && (characters[length - 1] == u'\n' || characters[length - 1] == u'\t'))
        --length;
    if (length > 0)
        mContBuffer->append(QStringView(characters).left(length));
}

void TagCache::didEndElement(const QString& tag)
{
    mTagCache.erase(tag);
    mContBuffer = nullptr;
}

std::optional<QString> TagCache::content(const QString& tag) const
{
    const auto it = mTagCache.find(tag);
    if (it == mTagCache.end())
        return std::nullopt;
    return it->second.content.isNull() ? QStringLiteral("") : it->second.content;
}

QString TagCache::attribute(const QString& name, const QString& tag) const
{
    const auto it = mTagCache.find(tag);
    return it == mTagCache.end() ? QString() : it->second.attribute.value(name);
}
