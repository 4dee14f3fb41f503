#pragma once
// Builds a form from its description, a text of this shape:
//
//   object Frm_Main: TFrm_Main          the form itself
//     Caption = 'Título'                strings in single quotes ('' is one quote)
//     Left = 283                        integers, decimals, True/False, identifiers
//     Font.Height = -11                 a path into a sub-object
//     Options = [dgTitles, dgTabs]      a set
//     SQL = ('SELECT 1' 'FROM X')       a list of strings
//     Columns = <                       a collection: each item is added, then set
//       item
//         FieldName = 'NOME'
//       end>
//     OnCreate = FormCreate             an event, bound to the form's slot by name
//     object Button1: TButton           a component, created by class name
//       DataSource = DS_Main            a link, resolved once all are read
//     end
//   end
//
// Components are created in the order of the text with the form as owner;
// their classes are the types of the form's fields of the same name. After
// the links are resolved, every component, then the form, is told Loaded().
#include "SysUtils.h"

#include <QByteArray>

class TForm;

DECLARE_EXCEPTION(EFilerError, Exception)
DECLARE_EXCEPTION(EReadError, EFilerError)
DECLARE_EXCEPTION(EClassNotFound, EFilerError)

// Reads the description stored as the resource ":/forms/<class name>";
// "Resource %s not found" when there is none.
void ReadComponentResource(TForm *form);

void ReadComponent(TForm *form, const QByteArray &description);
