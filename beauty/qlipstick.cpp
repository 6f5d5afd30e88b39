/*
 * Only passes the name to the base; resolvePaths() stays the inherited no-op.
 */
#include "qlipstick.h"

QLipstick::QLipstick(const QString &name) : QTemplate(name) {}
