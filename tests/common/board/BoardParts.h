#pragma once

// The board window's plain components, found by their names as the toolkit's form names them.
// Declared in the board's namespace so that a test calls them on a window from anywhere.

#include "board/TClickLabel.h"
#include "board/TfrmContrPed.h"
#include "support/TBlendedBitBtn.h"
#include "support/TBlendedButton.h"
#include "support/TBlendedShape.h"
#include "support/TNumberEdit.h"

#include <QFrame>
#include <QPushButton>
#include <QTableView>
#include <stdexcept>

namespace Cli_Ovt05200 {

/// The window's component of that name and type; a test that asks for one the window does not
/// have fails there, not at the first use.
template <typename T>
T *part(const TfrmContrPed &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::logic_error(std::string("the board has no component ") + name);
    return found;
}

#define KIV_BOARD_PART(Type, name)                                                                                     \
    inline Type *name(const TfrmContrPed &w)                                                                           \
    {                                                                                                                  \
        return part<Type>(w, #name);                                                                                   \
    }

// top bar
KIV_BOARD_PART(TClickLabel, lblDataHora)
KIV_BOARD_PART(TClickLabel, Image1)
KIV_BOARD_PART(Support::TBlendedBitBtn, sbtSuprimento)
KIV_BOARD_PART(Support::TBlendedBitBtn, BlendedBitBtn1)
KIV_BOARD_PART(Support::TBlendedBitBtn, sbtTotal)
// the option buttons
KIV_BOARD_PART(Support::TBlendedButton, blbEspera)
KIV_BOARD_PART(Support::TBlendedButton, blbFinaliza)
// status pictures
KIV_BOARD_PART(TClickLabel, imgAzul)
KIV_BOARD_PART(TClickLabel, imgVerde)
KIV_BOARD_PART(TClickLabel, imgAmarelo)
KIV_BOARD_PART(TClickLabel, imgVermelho)
KIV_BOARD_PART(TClickLabel, imgAtencao)
// footer
KIV_BOARD_PART(Support::TBlendedShape, blsRodape)
KIV_BOARD_PART(Support::TBlendedShape, blsFundoRodape)
KIV_BOARD_PART(TClickLabel, lblRodape)
KIV_BOARD_PART(TClickLabel, lblLegenda)
KIV_BOARD_PART(TClickLabel, lblCodTela)
KIV_BOARD_PART(TClickLabel, lblSair)
// timer panel
KIV_BOARD_PART(QFrame, panTimer)
KIV_BOARD_PART(TClickLabel, Label1)
KIV_BOARD_PART(Support::TNumberEdit, edtTimer)
KIV_BOARD_PART(TClickLabel, lblSegundos)
KIV_BOARD_PART(QPushButton, btnTimer)
// recovery panel
KIV_BOARD_PART(QFrame, panProd)
KIV_BOARD_PART(QFrame, Panel1)
KIV_BOARD_PART(QTableView, dbgProd)
KIV_BOARD_PART(Support::TBlendedBitBtn, bldRolarCima)
KIV_BOARD_PART(Support::TBlendedBitBtn, bldGravar)
KIV_BOARD_PART(Support::TBlendedBitBtn, bldRolarBaixo)
KIV_BOARD_PART(Support::TBlendedShape, BlendedShape1)
KIV_BOARD_PART(TClickLabel, Label2)
KIV_BOARD_PART(TClickLabel, Label3)
KIV_BOARD_PART(TClickLabel, Label4)

#undef KIV_BOARD_PART

} // namespace Cli_Ovt05200
