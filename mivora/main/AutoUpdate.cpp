#include "AutoUpdate.h"

AutoUpdate::AutoUpdate(QObject *parent) : QObject(parent) {}

AutoUpdate::~AutoUpdate() = default;

void AutoUpdate::setup() {}

void AutoUpdate::finalize() {}
