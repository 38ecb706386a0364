#pragma once

#include "MivoraComponent.h"

#include <QObject>

// The automatic-reload component. For now it only takes its place among the
// components; the reload timer and the alerts after a reload come with it
// later.
class AutoUpdate : public QObject, public MivoraComponent {
    Q_OBJECT

public:
    explicit AutoUpdate(QObject *parent = nullptr);
    ~AutoUpdate() override;

    void setup() override;
    void finalize() override;
};
