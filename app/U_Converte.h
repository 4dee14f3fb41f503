/*
 * Connects to the database and turns its rows into file operations. FormCreate takes the database
 * name from the configuration file's first line, and DB_VarcelAfterConnect opens Q_Vinhetas. Both
 * commands work on the query's current row: spot code and extension name the source, title and
 * extension the target. That target name passes through RemoveInvalidChars before
 * ShellFileOperation copies or moves the file.
 */
#pragma once
// The converter's one window: its components, its four handlers and the two
// private operations the commands use.
#include "controls/Buttons.h"
#include "controls/ExtCtrls.h"
#include "controls/Gauges.h"
#include "controls/LMDBrowseEdit.h"
#include "controls/StdCtrls.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "dbgrids/DBGrids.h"
#include "forms/Forms.h"

#include <string>

// The handlers use these pointers without a null check, so the components must be in place before
// FormCreate runs.
class TFrm_Converter : public TForm {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase *DB_Varcel MEMBER DB_Varcel)
    Q_PROPERTY(TIBTransaction *Trans_Varcel MEMBER Trans_Varcel)
    Q_PROPERTY(TDataSource *DS_Musicas MEMBER DS_Musicas)
    Q_PROPERTY(TPanel *Panel1 MEMBER Panel1)
    Q_PROPERTY(TDBGrid *DBGrid1 MEMBER DBGrid1)
    Q_PROPERTY(TSpeedButton *SbAll MEMBER SbAll)
    Q_PROPERTY(TLabel *Label1 MEMBER Label1)
    Q_PROPERTY(TLabel *Label2 MEMBER Label2)
    Q_PROPERTY(TSpeedButton *SbSelecionada MEMBER SbSelecionada)
    Q_PROPERTY(TLabel *Label5 MEMBER Label5)
    Q_PROPERTY(TGauge *Progresso MEMBER Progresso)
    Q_PROPERTY(TLMDBrowseEdit *EdOrigem MEMBER EdOrigem)
    Q_PROPERTY(TLMDBrowseEdit *EdDestino MEMBER EdDestino)
    Q_PROPERTY(TIBQuery *Q_Vinhetas MEMBER Q_Vinhetas)
    Q_PROPERTY(TCheckBox *CbConservar MEMBER CbConservar)
    Q_PROPERTY(TIBStringField *Q_VinhetasVIN_DISPOSITIVO MEMBER Q_VinhetasVIN_DISPOSITIVO)
    Q_PROPERTY(TIBStringField *Q_VinhetasVIN_NOME MEMBER Q_VinhetasVIN_NOME)
    Q_PROPERTY(TIBStringField *Q_VinhetasVIN_EXTENSAO MEMBER Q_VinhetasVIN_EXTENSAO)

public:
    TIBDatabase *DB_Varcel = nullptr;
    TIBTransaction *Trans_Varcel = nullptr;
    TDataSource *DS_Musicas = nullptr;
    TPanel *Panel1 = nullptr;
    TDBGrid *DBGrid1 = nullptr;
    TSpeedButton *SbAll = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TSpeedButton *SbSelecionada = nullptr;
    TLabel *Label5 = nullptr;
    TGauge *Progresso = nullptr;
    TLMDBrowseEdit *EdOrigem = nullptr;
    TLMDBrowseEdit *EdDestino = nullptr;
    TIBQuery *Q_Vinhetas = nullptr;
    // Checked means copy, clear means move; SbAllClick reads it anew for each row that has a file.
    TCheckBox *CbConservar = nullptr;
    TIBStringField *Q_VinhetasVIN_DISPOSITIVO = nullptr;
    TIBStringField *Q_VinhetasVIN_NOME = nullptr;
    TIBStringField *Q_VinhetasVIN_EXTENSAO = nullptr;

public slots:
    void FormCreate(QObject *Sender);
    void DB_VarcelAfterConnect(QObject *Sender);
    void SbAllClick(QObject *Sender);
    void SbSelecionadaClick(QObject *Sender);

private:
    // Give it a bare file name, not a path, whose slashes would become blanks too: "A/B?.mp3"
    // gives "A B .mp3".
    std::string RemoveInvalidChars(std::string Text);
    // Any verb but "COPIAR" moves. An empty title with the extension "." makes the name "..",
    // which is refused.
    bool ShellFileOperation(const std::string &Verb, const std::string &Source,
                            const std::string &Target);
};

extern TFrm_Converter *Frm_Converter;
