#include "app/U_Converte.h"

#include "forms/Application.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Text.h"
#include "shell/ShellAPI.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

TFrm_Converter *Frm_Converter = nullptr;

namespace {

const std::string_view PathDelim = "/";

// The pieces one after the other, in one allocation: converting all
// vignettes builds five texts a row.
std::string Joined(std::initializer_list<std::string_view> Pieces) {
    size_t Size = 0;
    for (const std::string_view Piece : Pieces)
        Size += Piece.size();
    std::string Result;
    Result.reserve(Size);
    for (const std::string_view Piece : Pieces)
        Result += Piece;
    return Result;
}

// The configuration file; ZELTO_BASE_INI names another one (tests, demo),
// as the file system spells it.
std::string BaseIni() {
    const char *other = std::getenv("ZELTO_BASE_INI");
    return other && *other ? FileNameToAnsi(other) : "/etc/zelto/Base.ini";
}

std::string SourcePath(const std::string &Origem, const std::string &Dispositivo,
                       const std::string &Extensao) {
    return Joined({Origem, PathDelim, Dispositivo, ".", Extensao});
}

// The row's numbered file, found as Windows finds it: under its exact name,
// else under the one name of the origin folder that equals it but for letter
// case. A spot code or an extension holding a folder separator would name a
// file outside the origin folder: such a file counts as missing.
struct TSourceFile {
    bool Exists = false;
    std::string Path; // as the folder spells it
    std::vector<std::string> Homonyms; // two or more names of the folder: none is taken
};

// The origin folder is read once per command, at the first row whose file is
// not under its exact name.
class TSourceFiles {
public:
    TSourceFile Find(TLMDBrowseEdit *Origem, TIBStringField *Dispositivo,
                     TIBStringField *Extensao) {
        const std::string Caminho = Origem->Path(), Codigo = Dispositivo->AsString(),
                          Ext = Extensao->AsString();
        if (Codigo.find(PathDelim) != std::string::npos || Ext.find(PathDelim) != std::string::npos)
            return {};
        const std::string Exato = SourcePath(Caminho, Codigo, Ext);
        if (FileExists(Exato))
            return {true, Exato, {}};
        const std::string Nome = Joined({Codigo, ".", Ext});
        if (Nome.find_first_of("*?") != std::string::npos) // names no file
            return {};
        if (!FNomes || FNomes->Folder() != Caminho)
            FNomes.emplace(Caminho);
        std::vector<std::string> Arquivos = FNomes->FilesNamed(Nome);
        if (Arquivos.empty())
            return {};
        if (Arquivos.size() == 1)
            return {true, Joined({Caminho, PathDelim, Arquivos.front()}), {}};
        return {true, {}, std::move(Arquivos)};
    }

private:
    std::optional<TFolderNames> FNomes;
};

// Two or more files answer for the row: the box names them, and the row fails.
bool Homonymous(const TSourceFile &Fonte) {
    if (Fonte.Homonyms.empty())
        return false;
    std::string Nomes;
    const size_t Ultimo = Fonte.Homonyms.size() - 1;
    for (size_t i = 0; i <= Ultimo; ++i) {
        if (i > 0)
            Nomes += i < Ultimo ? ", " : " e ";
        Nomes += Joined({"\"", Fonte.Homonyms[i], "\""});
    }
    ShowMessage("Há mais de um arquivo da vinheta na Origem: "_ansi + Nomes + "!");
    return true;
}

// Both folder texts are given (blanks count), and the origin's text names a
// folder whose files can be looked up; otherwise the box that says what is
// wrong. The commands word the destination's apart.
bool FoldersChecked(TLMDBrowseEdit *Origem, TLMDBrowseEdit *Destino,
                    const std::string &DestinoMissing) {
    if (Origem->Path().empty()) {
        ShowMessage("É necessário informar a Origem das vinhetas!"_ansi);
        return false;
    }
    if (Destino->Path().empty()) {
        ShowMessage(DestinoMissing);
        return false;
    }
    // Without its folder every row would count as missing, and as converted.
    const std::string Pasta = Origem->Path();
    if (!DirectoryExists(Pasta)) {
        ShowMessage("A pasta de Origem \""_ansi + Pasta + "\" não existe!"_ansi);
        return false;
    }
    if (!DirectorySearchable(Pasta)) {
        ShowMessage("Não é possível ler a pasta de Origem \""_ansi + Pasta + "\"!");
        return false;
    }
    return true;
}

} // namespace

void TFrm_Converter::FormCreate(QObject *) {
    // Screen readers name each field by the label at its left.
    Label1->SetFocusControl(EdOrigem);
    Label2->SetFocusControl(EdDestino);
    Label5->SetFocusControl(Progresso);
    TStringList Lista;
    const std::string Arquivo = BaseIni();
    DB_Varcel->SetConnected(false);
    if (FileExists(Arquivo)) {
        Lista.LoadFromFile(Arquivo);
        DB_Varcel->SetDatabaseName(Trim(Lista.Get(0)));
    }
    try {
        DB_Varcel->SetConnected(true);
    } catch (...) {
        ShowMessage("Não foi possível Conectar com a Base de Dados"_ansi);
    }
}

void TFrm_Converter::DB_VarcelAfterConnect(QObject *) { Q_Vinhetas->Open(); }

void TFrm_Converter::SbAllClick(QObject *) {
    if (!FoldersChecked(EdOrigem, EdDestino, "É necessário informar o Destino das vinhetas!"_ansi))
        return;
    Progresso->SetProgress(0);
    int Falhas = 0;
    int Contador = 0;
    TSourceFiles Fontes;
    Q_Vinhetas->FetchAll();
    Q_Vinhetas->First();
    Progresso->SetMaxValue(Q_Vinhetas->RecordCount());
    while (!Q_Vinhetas->Eof()) {
        const TSourceFile Fonte =
            Fontes.Find(EdOrigem, Q_VinhetasVIN_DISPOSITIVO, Q_VinhetasVIN_EXTENSAO);
        if (Fonte.Exists) {
            const std::string NomeDestino = RemoveInvalidChars(
                Joined({Q_VinhetasVIN_NOME->AsString(), ".", Q_VinhetasVIN_EXTENSAO->AsString()}));
            const std::string Verbo = CbConservar->GetChecked() ? "COPIAR" : "MOVER";
            try {
                const std::string Destino = Joined({EdDestino->Path(), PathDelim, NomeDestino});
                if (Homonymous(Fonte) || !ShellFileOperation(Verbo, Fonte.Path, Destino))
                    ++Falhas;
            } catch (...) {
                ++Falhas;
            }
        }
        // The program is to end (a signal, or the window closed meanwhile):
        // the rows left wait for another run, and no summary is shown.
        if (Application->Terminated())
            return;
        Progresso->SetProgress(Progresso->Progress() + 1);
        Q_Vinhetas->Next();
        ++Contador;
    }
    if (Application->Terminated(true))
        return;
    if (Falhas > 0)
        ShowMessage(IntToStr(Falhas) + " arquivos não puderam ser convertidos!"_ansi);
    else
        ShowMessage(IntToStr(Contador) + " Vinhetas foram convertidas com sucesso!"_ansi);
}

void TFrm_Converter::SbSelecionadaClick(QObject *) {
    if (!FoldersChecked(EdOrigem, EdDestino, "É necessário informar o Destino das Vinhetas!"_ansi))
        return;
    // A closed or empty list has no row whose file could be looked for.
    if (Q_Vinhetas->CurrentRow() < 0) {
        ShowMessage("Nenhuma vinheta selecionada!");
        return;
    }
    Progresso->SetProgress(0);
    const TSourceFile Fonte =
        TSourceFiles().Find(EdOrigem, Q_VinhetasVIN_DISPOSITIVO, Q_VinhetasVIN_EXTENSAO);
    if (!Fonte.Exists) {
        ShowMessage("Vinheta convertida com sucesso!"_ansi);
        return;
    }
    const std::string NomeDestino = RemoveInvalidChars(
        Joined({Q_VinhetasVIN_NOME->AsString(), ".", Q_VinhetasVIN_EXTENSAO->AsString()}));
    const bool Copiar = CbConservar->GetChecked();
    bool Convertida;
    try {
        const std::string Destino = Joined({EdDestino->Path(), PathDelim, NomeDestino});
        Convertida = !Homonymous(Fonte) &&
                     ShellFileOperation(Copiar ? "COPIAR" : "MOVER", Fonte.Path, Destino);
    } catch (...) {
        Convertida = false;
    }
    if (Application->Terminated(true))
        return;
    if (!Convertida) {
        ShowMessage(Copiar ? "Não foi possível Converter a vinheta selecionada"_ansi
                           : "Não foi possível Converter a música selecionada"_ansi);
        Progresso->SetProgress(100);
        return;
    }
    Progresso->SetProgress(100);
    ShowMessage("Vinheta convertida com sucesso!"_ansi);
}

// Each of the nine becomes a blank, in one pass: a blank is none of them.
std::string TFrm_Converter::RemoveInvalidChars(std::string Text) {
    const auto Invalid = [](char C) {
        switch (C) {
        case '\\':
        case '/':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return true;
        default: return false;
        }
    };
    std::replace_if(Text.begin(), Text.end(), Invalid, ' ');
    return Text;
}

bool TFrm_Converter::ShellFileOperation(const std::string &Verb, const std::string &Source,
                                        const std::string &Target) {
    // A Target name of ".." would put the file beside the destination folder.
    if (Target.size() >= 3 && Target.compare(Target.size() - 3, 3, "/..") == 0)
        return false;
    SHFILEOPSTRUCTA FileOp;
    std::memset(&FileOp, 0, sizeof FileOp);
    FileOp.wFunc = Verb == "COPIAR" ? FO_COPY : FO_MOVE;
    const std::string_view ListEnd("\0\0", 2);
    const std::string From = Joined({Source, ListEnd}), To = Joined({Target, ListEnd});
    FileOp.pFrom = From.c_str();
    FileOp.pTo = To.c_str();
    FileOp.fFlags = FOF_ALLOWUNDO;
    const int Result = SHFileOperationA(&FileOp);
    // The shell may answer 0 when the user cancelled or declined.
    return Result == 0 && !FileOp.fAnyOperationsAborted;
}
