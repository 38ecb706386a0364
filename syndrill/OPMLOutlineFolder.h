#pragma once

#include "OPMLOutlineBase.h"

#include <vector>

// A folder outline: "text", "title", "description" and its child outlines
// in order.
class OPMLOutlineFolder : public OPMLOutlineBase
{
public:
    OPMLOutlineFolder() = default;
    OPMLOutlineFolder(const OPMLAttributes& attributes, const OPMLFolderPath& hierarchy);
    // Keeps each value that is not null.
    OPMLOutlineFolder(const QString& text, const QString& title, const QString& description);

    // "text" and "title" both `title`. An empty description is not written.
    static std::shared_ptr<OPMLOutlineFolder> initWithTitle(const QString& title,
                                                            const QString& description = QStringLiteral(""));
    static std::shared_ptr<OPMLOutlineFolder> initWithText(const QString& text,
                                                           const QString& title);

    void addChild(const OPMLOutlinePtr& child) override;
    const std::vector<OPMLOutlinePtr>& children() const { return mChildren; }
    int numOfChild() const { return static_cast<int>(mChildren.size()); }

    void toString() const override;
    OPMLOutlinePtr copy() const override;
    // "text" and "title" where not empty, the children's elements in order,
    // then "description" where not empty.
    std::unique_ptr<TiXmlElement> toOutlineTag() const override;

private:
    std::vector<OPMLOutlinePtr> mChildren;
};
