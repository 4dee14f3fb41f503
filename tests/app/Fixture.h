#pragma once
// The real window on a real database in a temporary folder, driven as a user
// would: typing in the edits, clicking the buttons and the grid.
#include "app/U_Converte.h"
#include "rtl/Text.h"
#include "tests/common/ScriptedPresenter.h"
#include "tests/common/TemporaryFolder.h"
#include "tests/db/FirebirdServer.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QTableView;

// One row of TB_VINHETAS; std::nullopt is a null. Texts in UTF-8.
struct Vinheta {
    std::optional<QString> Dispositivo, Nome, Extensao;
};
Q_DECLARE_METATYPE(Vinheta)

// The script that creates TB_VINHETAS with the given column types and rows,
// its texts stored as Windows-1252 bytes.
QByteArray VinhetasScript(const std::vector<Vinheta> &rows,
                          const char *columns = "VIN_DISPOSITIVO VARCHAR(8), VIN_NOME VARCHAR(45), "
                                                "VIN_EXTENSAO VARCHAR(3)");

class TConverterFixture {
public:
    TConverterFixture();
    ~TConverterFixture();

    QString Root() const { return FDir.path(); }
    QString Path(const QString &name) const { return FDir.filePath(name); }
    // A database file holding the rows; returns its path.
    QString MakeDatabase(const std::vector<Vinheta> &rows, const QString &name = "base.gdb");
    void WriteConfiguration(const QByteArray &content);
    // Creates the window as the program does, its boxes going to Presenter.
    void OpenWindow();
    // A database with the rows, named by the configuration file, then the window.
    void OpenWindowOn(const std::vector<Vinheta> &rows);

    void Type(TLMDBrowseEdit *edit, const QString &text);
    void Click(TSpeedButton *button);
    void ToggleConservar();
    QTableView *Grid() const;
    void ClickRow(int row);
    int CurrentGridRow() const;

    // A folder with its missing parents.
    void MakeFolder(const QString &path);
    // A file of the given content (default: its own name) in a folder.
    void MakeFile(const QString &path, const QByteArray &content = {});
    QStringList Files(const QString &folder) const;

    TScriptedPresenter *Presenter = nullptr;
    TFrm_Converter *Window = nullptr;

private:
    TTemporaryFolder FDir;
};
