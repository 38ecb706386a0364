#pragma once

#include "MivoraComponent.h"
#include "Network.h"

#include <QObject>

// The synchronisation component. For now there is no online disk to reach:
// every synchronisation ends at once with nothing done.
class MVNetwork : public QObject, public MivoraComponent, public Network {
    Q_OBJECT

public:
    explicit MVNetwork(QObject *parent = nullptr);
    ~MVNetwork() override;

    void setup() override;
    void finalize() override;
    void synchronizeAll(MVNetworkDelegate *delegate) override;
};
