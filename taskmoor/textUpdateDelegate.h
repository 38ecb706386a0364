#pragma once

#include <QObject>

class TmConnect;

// Watches the form's text views: when one of them loses the focus, its
// edit is committed to the model and the form shown again.
class textUpdateDelegate : public QObject {
    Q_OBJECT

public:
    explicit textUpdateDelegate(TmConnect* frontEnd, QObject* parent = nullptr);

    void textDidEndEditing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TmConnect* frontEnd;
};
