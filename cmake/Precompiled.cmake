# Precompiled headers: the large system headers that most translation units of a target
# include, parsed once instead of in every file.
set(GLOSSMERE_PCH_STD <algorithm> <cmath> <cstring> <functional> <map> <memory> <string> <vector>)
set(GLOSSMERE_PCH_OPENCV <opencv2/core.hpp> <opencv2/imgproc.hpp>)
set(GLOSSMERE_PCH_QTCORE <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QList> <QtCore/QMap>
  <QtCore/QMutex> <QtCore/QObject> <QtCore/QPointer> <QtCore/QSettings> <QtCore/QString>
  <QtCore/QStringList> <QtCore/QThread> <QtCore/QTimer> <QtCore/QVariant>)
set(GLOSSMERE_PCH_QTGUI <QtGui/QColor> <QtGui/QImage> <QtGui/QPainter> <QtGui/QPixmap>)
set(GLOSSMERE_PCH_QTWIDGETS <QtWidgets/QAbstractButton> <QtWidgets/QApplication> <QtWidgets/QCheckBox>
  <QtWidgets/QDialog> <QtWidgets/QGraphicsView> <QtWidgets/QLabel> <QtWidgets/QLayout>
  <QtWidgets/QMessageBox> <QtWidgets/QPushButton> <QtWidgets/QSlider> <QtWidgets/QWidget>)
set(GLOSSMERE_PCH_GTEST <gtest/gtest.h>)
set(GLOSSMERE_PCH_QTTEST <QtTest/QSignalSpy>)

# glossmere_precompile(<target> <list names...>), e.g. glossmere_precompile(engine STD OPENCV)
# Targets with the same sets and the same own compile options and definitions share one
# precompiled header: the first such target builds it, the others reuse it.
function(glossmere_precompile target)
  if(NOT GLOSSMERE_PCH OR NOT ARGN)
    return()
  endif()
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  string(MD5 key "${ARGN}|${options}|${definitions}")
  get_property(owner GLOBAL PROPERTY GLOSSMERE_PCH_OWNER_${key})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  set(headers)
  foreach(set IN LISTS ARGN)
    list(APPEND headers ${GLOSSMERE_PCH_${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY GLOSSMERE_PCH_OWNER_${key} ${target})
endfunction()
