#include "app/FolderChooser.h"

#include "favorites/FavoritesLocation.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

std::function<std::string()> FolderChooser(QWidget* Owner) {
    return [Owner] {
        const QString folder = QFileDialog::getExistingDirectory(
            Owner, ChooseFavoritesTitle, QDir::homePath(), QFileDialog::ShowDirsOnly);
        return QFile::encodeName(folder).toStdString();
    };
}
