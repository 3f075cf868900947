#pragma once
// Small widget builders and the confirmation sound the reception windows share.
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>

#include "dbcontrols/DBControls.h"
#include "dbcontrols/DBGrid.h"
#include "dbcontrols/DataSource.h"
#include "peripherals/U_FramePaletizar.h"

namespace recepcao {

// A tool button that takes no focus, with a name and a caption.
QToolButton* Botao(QWidget* dono, const char* nome, const char* texto = "...");

// An empty named frame.
QFrame* Painel(QWidget* dono, const char* nome);

// A plain caption.
QLabel* Legenda(QWidget* dono, const char* texto);

// A data edit and a data text bound to a field of a data source.
dbc::TDBEdit* EditCampo(QWidget* dono, const char* nome, dbc::TDataSource* ds, const char* campo);
dbc::TDBText* TextoCampo(QWidget* dono, const char* nome, dbc::TDataSource* ds, const char* campo);

// The palletising panel ("pnlPaletizar") holding the palletising frame ("F_FramePaletizar1"), which is
// returned in frame.
QFrame* PainelPaletizar(QWidget* dono, TF_FramePaletizar*& frame);

// The largest window of the reception on a station screen of 1366 x 768 (the frame and the
// task bar take the rest).
inline constexpr int kLarguraMaximaJanela = 1340;
inline constexpr int kAlturaMaximaJanela = 690;

// Moves the window's content layout (already added to `cliente`) into a scroll area, so that the
// window fits the station screen and scrolls what does not fit. Returns the area ("sbConteudo").
// The content keeps its natural height (its grids show their rows) unless `gradesEncolhem`: then
// the grids give up rows before the window scrolls.
QScrollArea* RolaConteudo(QWidget* janela, QVBoxLayout* cliente, QLayout* conteudo,
                          bool gradesEncolhem = false);

// A panel that keeps its place while hidden: showing it moves no other control.
void ReservaLugar(QWidget* painel);

// Whether the field the scale weighs into holds the keyboard: `daJanela`, the window's own
// focused control is that field, and it has the focus, or (another program's window being the
// active one) no modal window of this program stands over the field's window. A dialog opened
// over the weighing window (the reversal, a lookup) takes the keyboard, and the scale's frames
// weigh nothing behind it.
bool CampoComFoco(const QWidget* campo, bool daJanela);

// The list's receptions read again after a detail window closed, the row of the reception it
// worked on (`chave`'s value in the current row before) current again; the first row when it is
// no longer there (a new one cancelled, a reception removed meanwhile).
void ReabreNaMesmaRecepcao(db::TDataSet& lista, const char* chave);

// Escape pressed in a station window goes to the notice that takes no keys shown over it (a
// printer's notice, which the operator sees as a message with its Ok): the newest one open is
// closed, and true returned; false when none is open.
bool FechaAvisoSemTeclado();

// The columns of `grade` take the widths the rows read now give them and keep them, whatever rows
// come later: `elastica` takes the rest of the grid's width (room kept for its vertical scroll
// bar) when that is more, also when the grid is resized. Boxes that arrive later move no column.
void FixaColunas(dbc::TDBGrid& grade, const char* elastica);

// Makes an edit at least as wide as the given text (its longest value) with its frame.
void LarguraPara(QLineEdit* edit, const char* maisLongo);

// A text read from the database (a name, a description) in a box the layout sizes: it never
// asks for more width, so no text moves the controls around it; a longer text is drawn elided
// and shows whole in its tool tip. The label gets the property "textoElidido".
void TextoElidido(QLabel* rotulo);

// The large weight display of the weighing windows: a fixed box as wide as the widest weight
// ("-9.999,999") in its font, never resized by what it shows. A text wider than the box (the
// weight request's "Aguardando Pesagem...") is drawn in the largest smaller font that fits, so
// no digit or letter is ever cut off.
class TMostradorPeso : public QLabel {
 public:
  TMostradorPeso(QWidget* dono, int pontos);
  // The font the current text is drawn in.
  QFont FonteDoTexto() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A date editor ("dd/MM/yyyy") whose cleared state is the date `vazia`, its minimum, shown blank.
// A date typed into it while cleared, or over the whole date it shows (all of it selected), is
// taken: the first digit starts from the day (today's date first when cleared), so the digits
// typed fill the day, the month and the year in turn, instead of running on after the blank while
// the editor stays cleared, or mixing with the date it showed.
QDateEdit* EditorDataVazia(QWidget* dono, const QDate& vazia);

// Plays the sound file when it was found, the system beep otherwise; a failure to play is ignored.
void TocaSom(bool arquivoEncontrado, const std::string& arquivo);

}  // namespace recepcao
