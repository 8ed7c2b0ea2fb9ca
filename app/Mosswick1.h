#pragma once

// The main window unit: TForm1 and the state its handlers share.

#include <QMainWindow>
#include <string>

class QShowEvent;

// Full path of the Favorites folder as the user's shell-folder setting names it; read at the
// main window's first show and never changed afterwards.
extern std::string FavoritesPath;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The first show: finds the Favorites folder; without it the program says so and ends.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FShown = false;
};
