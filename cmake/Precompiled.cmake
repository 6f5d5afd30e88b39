# Precompiled headers: the large system headers that most translation units of a target
# include. Each target precompiles its own set once instead of parsing it in every file.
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
function(glossmere_precompile target)
  if(NOT GLOSSMERE_PCH)
    return()
  endif()
  set(headers)
  foreach(set IN LISTS ARGN)
    list(APPEND headers ${GLOSSMERE_PCH_${set}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
