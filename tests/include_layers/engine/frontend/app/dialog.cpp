#include <QWidget>
#include "engine/core/executor.h"
