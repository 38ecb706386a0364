#pragma once

#include "MivoraComponent.h"
#include "RSSViewerProtocol.h"

#include <QObject>

#include <memory>

class QMainWindow;

// The main-window component. For now its window is a plain one that carries
// the menus; the panes, the tree and the entry list come with it later.
class RSSViewer : public QObject, public MivoraComponent, public RSSViewerProtocol {
    Q_OBJECT

public:
    explicit RSSViewer(QObject *parent = nullptr);
    ~RSSViewer() override;

    void setup() override;
    void finalize() override;

    void reloadAll() override;
    void reloadTreeData() override;
    void reloadTreeDataFromFile(const QString &path) override;
    void writeTreeData() override;

    QMainWindow *window() const { return mWindow.get(); }

private:
    std::unique_ptr<QMainWindow> mWindow;
};
