#pragma once
// Builds a form from its description (FormParser.h gives its text):
//
//   object Frm_Main: TFrm_Main          the form itself
//     Caption = 'Título'                a property of the form
//     Visible = False                   True or False for a boolean
//     Font.Height = -11                 a path into a sub-object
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
#include "forms/FormParser.h"

#include <QByteArray>

class TForm;

// Reads the description stored as the resource ":/forms/<class name>";
// "Resource %s not found" when there is none.
void ReadComponentResource(TForm *form);

void ReadComponent(TForm *form, const QByteArray &description);
