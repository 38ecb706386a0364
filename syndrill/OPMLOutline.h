#pragma once

#include "OPMLOutlineBase.h"

// A feed outline: "text", "title", "htmlUrl", "xmlUrl", "type", "version"
// and "description".
class OPMLOutline : public OPMLOutlineBase
{
public:
    OPMLOutline(const OPMLAttributes& attributes, const OPMLFolderPath& hierarchy);
    // Keeps each value that is neither null nor empty.
    OPMLOutline(const QString& text, const QString& title, const QString& htmlUrl,
                const QString& xmlUrl, const QString& type, const QString& version,
                const QString& description);

    // "text" and "title" both `title`; no type or version.
    static std::shared_ptr<OPMLOutline> initWithTitle(const QString& title, const QString& htmlUrl,
                                                      const QString& xmlUrl,
                                                      const QString& description = QString());
    // The same with type "rss" and version "RSS".
    static std::shared_ptr<OPMLOutline> initAsFeedWithTitle(const QString& title,
                                                            const QString& htmlUrl,
                                                            const QString& xmlUrl,
                                                            const QString& description = QString());

    QString htmlUrl() const { return mAttributes.value(QStringLiteral("htmlUrl")); }
    QString xmlUrl() const { return mAttributes.value(QStringLiteral("xmlUrl")); }
    QString type() const { return mAttributes.value(QStringLiteral("type")); }
    QString version() const { return mAttributes.value(QStringLiteral("version")); }
    QString fullPath() const { return mFullPath.toString(); }

    void toString() const override;
    OPMLOutlinePtr copy() const override;
    // "text", "title", "htmlUrl", "xmlUrl" and "description", in this order
    // and where present; type and version are not written.
    std::unique_ptr<TiXmlElement> toOutlineTag() const override;
};
