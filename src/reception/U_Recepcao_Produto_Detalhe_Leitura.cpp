// Barcode dispatch of the detail window (every input source, normalisation, layout checks,
// routing) and the reading of the plant's own box labels.
#include <QPointer>
#include <QTimer>

#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_EtiquetaCaixa.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Leitura_Caixa.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

// Sets a field for the length of a scope and puts its value back at the end.
template <typename T>
struct Restaura {
  // The guard keeps a reference, so the field it names must outlive the scope it guards.
  T& campo;
  T anterior;
  // The old value is copied in the initialiser list, before the body overwrites the field. A field
  // holding 0 that is guarded with 37 reads 37 inside the scope and 0 after it, also when the
  // scope ends by an exception.
  Restaura(T& c, T valor) : campo(c), anterior(c) { campo = valor; }
  ~Restaura() { campo = anterior; }
};

using Origem = TF_Recepcao_Produto_Detalhe::OrigemLeitura;

// Floor messages: the message window without the error sound.
void Mensagem(const std::string& texto, int tamanho) {
  ExibeMensagem(texto, tamanho, false);
}

std::string N(int64_t n) {
  return std::to_string(n);
}

// A control that cannot take the focus leaves the active control as it is, so callers need not
// test for hidden or disabled edits first.
void Foca(forms::TForm& janela, QWidget* w) {
  if (forms::CanFocus(w)) janela.SetActiveControl(w);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Set-up.

void TF_Recepcao_Produto_Detalhe::ConectaLeitura() {
  // The packet settings are applied from the port's own before-open event, so they are in place
  // however the port comes to be opened.
  ComPortLeitor.OnBeforeOpen = [this] { ComPortLeitorBeforeOpen(); };
  ComDataPacket1.OnPacket = [this](const std::string& s) { ComDataPacket1Packet(s); };
  forms::Events(edtCodBar).OnExit = [this] { edtCodBarExit(); };
  // The barcode edit types in upper case.
  forms::Connect(edtCodBar, &QLineEdit::textEdited, this, [this](const QString& texto) {
    const QString maiusculo = texto.toUpper();
    // Text already in upper case returns here, so the edit is rewritten just when a lower-case
    // letter came in.
    if (maiusculo == texto) return;
    // setText moves the cursor to the end. Its position is kept and put back so that a letter
    // typed in the middle of the code does not throw the operator to the end. textEdited is not
    // emitted by setText, so the handler does not call itself.
    const int posicao = edtCodBar->cursorPosition();
    edtCodBar->setText(maiusculo);
    edtCodBar->setCursorPosition(posicao);
  });
  // The key goes by reference: FormKeyDown sets it to 0 to mark it as consumed.
  OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
  forms::Connect(btnContador, &QToolButton::clicked, this, [this] { btnContadorClick(); });
  forms::Connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
}

void TF_Recepcao_Produto_Detalhe::LocalizaParametros(const std::string& ColunaRelacionada,
                                                     double CampoChave) {
  // The readings in this unit pass an empty column name and the length of the code as the key, so
  // a layout is found by its number of characters.
  LayoutCodigoBarras.LocalizaParametros(ColunaRelacionada, CampoChave);
}

// ---------------------------------------------------------------------------------------------
// Reader, focus and counter.

void TF_Recepcao_Produto_Detalhe::FocaCodigoBarras() {
  try {
    // Focus goes to the barcode edit just in entry mode 0 with reader type "L", and while its
    // panel is shown. In the other cases the call changes nothing, so callers may use it freely at
    // the end of a step.
    if (FormaEntradaIndice() == 0 && parametroPeriferico.TipoLeitor == "L" &&
        pnlTopoCodBar->isVisibleTo(this) && edtCodBar->isEnabled())
      SetActiveControl(edtCodBar);
  } catch (...) {
  }
}

// Pair of RetomaLeitor: the port stays open during the pause and only its DiscardNull flag
// changes. A failure of the port component is swallowed so that it does not stop the read itself.
void TF_Recepcao_Produto_Detalhe::PausaLeitor() {
  try {
    ComPortLeitor.DiscardNull = true;
  } catch (...) {
  }
}

// Data that arrived during the read stays in the port for the next packets: only a port opened
// here starts empty.
void TF_Recepcao_Produto_Detalhe::RetomaLeitor() {
  try {
    // The flag is put back before the reader type is tested, so it is undone for the other types
    // too, as PausaLeitor sets it without looking at the type.
    ComPortLeitor.DiscardNull = false;
    if (parametroPeriferico.TipoLeitor != "S") return;
    // A port still open is left alone, buffer included. Clearing it here would lose a label read
    // while the previous one was being handled.
    if (!ComPortLeitor.Connected()) {
      ComPortLeitor.Open();
      ComPortLeitor.ClearBuffer(true, true);
    }
  } catch (...) {
  }
}

void TF_Recepcao_Produto_Detalhe::ComPortLeitorBeforeOpen() {
  // A packet ends at carriage return plus line feed, so a label reaches ComDataPacket1Packet whole
  // even if the port delivers it in pieces.
  ComDataPacket1.StopString = "\r\n";
}

void TF_Recepcao_Produto_Detalhe::MostraContador() {
  // Six digits with leading zeros: 42 boxes show as 000042.
  txtContador->setText(QString::fromStdString(forms::FormatFloat("000000", contador_caixas)));
}

void TF_Recepcao_Produto_Detalhe::ContadorCaixa() {
  // The count stops at zero: taking a box off after the counter was reset must not show a negative
  // number.
  if (contador_caixas > 0) --contador_caixas;
  MostraContador();
}

void TF_Recepcao_Produto_Detalhe::btnContadorClick() {
  contador_caixas = 0;
  MostraContador();
}

void TF_Recepcao_Produto_Detalhe::SpeedButton3Click() {
  if (parametroPeriferico.TipoLeitor != "S") return;
  // The port is closed before its settings are changed and opened again after them. The reopening
  // does not depend on what the operator did in the dialog, so the reader works again even if
  // nothing was changed.
  if (ComPortLeitor.Connected()) ComPortLeitor.Close();
  ComPortLeitor.ShowSetupDialog(this);
  GravaConfiguracaoPorta(&ComPortLeitor, "", "PORT.INI");
  ComPortLeitor.Open();
  ComPortLeitor.ClearBuffer(true, true);
}

// ---------------------------------------------------------------------------------------------
// Checks before a read.

void TF_Recepcao_Produto_Detalhe::VerificaCaixaRastreada(const std::string& caixa) {
  // The whole trimmed text is compared with numero_caixa, not a box number cut out of a longer
  // code. A row counts as a tracked box waiting for reception when all its slaughter fields are
  // filled and it has no reception item yet.
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT numero_documento, serie, codigo_empresa_origem, codigo_empresa_destino, "
      "id_item_recepcao_produto,",
      "       numero_caixa", "  FROM veska_ven.consistencia_item_recepcao",
      " WHERE sequencia_abate IS NOT NULL AND data_abate IS NOT NULL AND id_especie IS NOT NULL",
      "   AND sexo IS NOT NULL AND id_idade IS NOT NULL AND dia IS NOT NULL AND banda IS NOT NULL",
      "   AND id_item_recepcao_produto IS NULL AND numero_caixa = :numero_caixa"});
  q.ParamByName("numero_caixa").SetAsString(caixa);
  q.Open();
  // No such row means the text is not a pending tracked box, and the read goes on without further
  // conditions.
  if (q.IsEmpty()) return;
  if (ParametroLista("UTILIZA_TRANSF_PROD_RASTREADO") != 1) {
    forms::MessageDlg(
        "Operação não permitida! Para realizar a recepção de produtos rastreados é necessário selecionar "
        "o parâmetro comercial \"Utiliza Transferência de Produtos Rastreados\"",
        forms::mtInformation, {forms::mbOK});
    Foca(*this, edtCodBar);
    // Abort raises the EAbort that LeAgora catches and turns into a refused pre-check. The text
    // stays in the edit here, so the operator can use it again.
    forms::Abort();
  }
  // The origin is demanded just while its panel is shown; a missing or zero ID_DESTINO_ABATE
  // counts as not informed.
  if (pnlProcedencia->isVisibleTo(this) && Campo("ID_DESTINO_ABATE").AsFloat() <= 0) {
    forms::MessageDlg(
        "Operação não permitida! Para realizar Recepção de Produtos Rastreados é necessário informar a "
        "Habilitação.",
        forms::mtInformation, {forms::mbOK});
    // This refusal empties the edit, because the focus goes to the origin field and the label has
    // to be read again after it is filled.
    edtCodBar->clear();
    Foca(*this, dbProcedencia);
    forms::Abort();
  }
}

void TF_Recepcao_Produto_Detalhe::ValidaNumeroNotaTransferencia() {
  // The rule applies to entry form "L"; with another form the document number may vary between
  // items.
  if (forms::UpperCase(Campo("Forma Entrada").AsString()) != "L") return;
  const db::Variant numero = recepcao::ValorConsulta(
      "SELECT numero_nota_entrada FROM veska_ven.item_recepcao_produto WHERE id_item_recepcao_produto = "
      "(SELECT MIN(id_item_recepcao_produto) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto "
      "= :id "
      "AND numero_nota_entrada IS NOT NULL)",
      {{"id", Campo("ID_RECEPCAO_PRODUTO").AsFloat()}});
  // The reference is the number on the item with the lowest id that has one. With no such item
  // yet, the number is free. The comparison is by text: if the first item has 1001 and the header
  // now says 1002, the read is refused.
  if (numero.IsNull() || numero.AsString() == Campo("Número Nota Entrada").AsString()) return;
  forms::MessageDlg("Atenção! Itens foram recepcionados com o número de documento " + numero.AsString() +
                        " ! Somente será permitido recepcionar com este número de documento!",
                    forms::mtError, {forms::mbOK});
  if (forms::CanFocus(edtCodBar)) {
    edtCodBar->clear();
    SetActiveControl(edtCodBar);
  }
  forms::Abort();
}

double TF_Recepcao_Produto_Detalhe::NumeroDocumentoNota(const std::string& texto) {
  // For country code 5860 the whole text is the number. A null country falls under the general
  // rule of the last seven characters.
  const bool inteiro = !lista_.codigoPaisEmpresa.IsNull() && lista_.codigoPaisEmpresa.AsInteger() == 5860;
  // With nine characters, "001234567" is cut from position 2 and gives "1234567"; a text of seven
  // or fewer is used as it stands.
  const std::string parte = inteiro || texto.size() <= 7 ? texto : texto.substr(texto.size() - 7);
  double numero = 0;
  // Text that is not a number gives 0 instead of an exception, so the caller's query still runs
  // and looks for document 0.
  return forms::TryStrToFloat(parte, numero) ? numero : 0;
}

void TF_Recepcao_Produto_Detalhe::GeraConsistenciaArmazenagem(const std::string& caixa, double idRecepcao) {
  // The procedure is asked to prepare the expected boxes before the lookup. An error here is
  // swallowed: the lookup that follows then decides on the rows that exist, and tells the operator
  // if the box is not among them.
  try {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Assign(std::vector<std::string>{
        "BEGIN",
        "  veska_ven.pkg_recepcao_produto.gerar_consistencia_armazenagem(:p_id_recepcao_produto, "
        ":p_numero_caixa);",
        "END;"});
    q.ParamByName("p_id_recepcao_produto").SetAsFloat(idRecepcao);
    q.ParamByName("p_numero_caixa").SetAsString(caixa);
    q.ExecSQL();
  } catch (...) {
  }
}

bool TF_Recepcao_Produto_Detalhe::LocalizaCaixaConsistencia(int modo, const std::string& caixa) {
  // Modes 1 and 3 have no expected box to look for. Mode 2 is checked just when a box number was
  // typed, and mode 0 is checked in every case.
  if (modo == 1 || modo == 3) return true;
  if (modo == 2 && recepcao::TextoDoEdit(edtNumeroCaixa).empty()) return true;
  // This must come before the query below, which reads the table the consistency is generated for.
  if (lista_.TipoSelecionado().armazenagem)
    GeraConsistenciaArmazenagem(caixa, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT c.numero_caixa, p.codigo_produto, c.peso, c.quantidade,",
      "       CASE WHEN c.id_item_recepcao_produto IS NULL THEN 0 ELSE 1 END caixaJaLida",
      "  FROM veska_ven.consistencia_item_recepcao c, veska_ven.produto p",
      " WHERE p.sequencial_produto = c.sequencial_produto AND c.numero_caixa = :numero_caixa"});
  // The document type chooses which column ties the box to this reception: R the way-bill
  // sequence, P the order, N the invoice number. The same box number under another document is
  // therefore not found.
  const std::string documento = forms::UpperCase(forms::Trim(Campo("TIPO_DOCUMENTO").AsString()));
  db::Variant valor;
  if (documento == "R") {
    q.SQL.Add("   AND c.sequencial_romaneio = :documento");
    valor = Campo("NUMERO_ROMANEIO").Value();
  } else if (documento == "P") {
    q.SQL.Add("   AND c.sequencial_pedido = :documento");
    valor = Campo("SEQUENCIAL_PEDIDO_EXPORTACAO").Value();
  } else if (documento == "N") {
    // Rows without numero_documento are matched by their outgoing invoice number. The value
    // compared is the numeric form of the header text, shortened by NumeroDocumentoNota.
    q.SQL.Add("   AND NVL(c.numero_documento, c.numero_nota_saida) = :documento");
    valor = db::Variant(NumeroDocumentoNota(forms::Trim(Campo("Número Nota Entrada").AsString())));
  } else {
    // A document type the header does not take has no expected boxes.
    q.SQL.Add("   AND 1 = 0 AND :documento IS NULL");
  }
  // A box expected again after it was read once is taken as not read yet.
  q.SQL.Add(" ORDER BY 5");
  q.ParamByName("numero_caixa").SetAsString(caixa);
  q.ParamByName("documento").SetValue(valor);
  q.Open();
  bool resultado = false;
  if (q.IsEmpty())
    Mensagem("Atenção!\rEtiqueta não encontrada!", 28);
  else if (q.FieldByName("caixaJaLida").AsInteger() == 1)
    Mensagem("Atenção!\rEsta etiqueta ja foi recepcionada!", 28);
  else
    resultado = true;
  // In mode 2 the expected box fills the weighing fields, which ProcessaLeituraCaixa reads
  // afterwards through ValorDigitado.
  if (modo == 2) {
    if (resultado) {
      edProduto->setText(QString::fromStdString(q.FieldByName("codigo_produto").AsString()));
      // Setting the text in code does not leave the edit, so the exit handler is called by hand to
      // load the product that goes with the code.
      edProdutoExit();
      edPeso->setText(QString::fromStdString(forms::FormatFloat("0.000", q.FieldByName("peso").AsFloat())));
      edPecas->setText(
          QString::fromStdString(forms::FormatFloat("0", q.FieldByName("quantidade").AsFloat())));
    }
    // Values taken from the expected box are locked against typing. A failed lookup unlocks them
    // again, so that a lock from an earlier box does not remain.
    for (QWidget* w : {static_cast<QWidget*>(edProduto), static_cast<QWidget*>(edPeso),
                       static_cast<QWidget*>(edPecas), static_cast<QWidget*>(B_Produto)})
      w->setEnabled(!resultado);
    if (!resultado) {
      Foca(*this, edProduto);
      edtNumeroCaixa->clear();
    }
  }
  return resultado;
}

// ---------------------------------------------------------------------------------------------
// Input sources and the dispatcher.

void TF_Recepcao_Produto_Detalhe::edtCodBarExit() {
  const std::string texto = edtCodBar->text().toStdString();
  if (forms::Trim(texto).empty()) return;
  // The result of Le is not used: whether the text may be dropped depends on preRecusada_, not on
  // whether the box was recorded.
  Le(texto, OrigemLeitura::Edicao);
  // A refused pre-check keeps the text for the operator (unless the check emptied it).
  if (!preRecusada_) edtCodBar->clear();
  // The read runs as the edit is left (the reader's Return moves on to the next control), and that
  // move goes on once the read is over: a read that ends at the barcode edit (refused, or its box
  // recorded at once) gets it back after the move, so that the next read is typed there.
  if (ActiveControl() == edtCodBar)
    QTimer::singleShot(0, this, [janela = QPointer<TF_Recepcao_Produto_Detalhe>(this)] {
      // The window may be gone by the time the timer fires, hence the QPointer. While a box waits
      // for its weight the focus is left where it is.
      if (janela && janela->vconfirmou_peso_transferencia) janela->FocaCodigoBarras();
    });
}

void TF_Recepcao_Produto_Detalhe::ComDataPacket1Packet(const std::string& Str) {
  Le(Str, OrigemLeitura::Serial);
}

void TF_Recepcao_Produto_Detalhe::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  // Alt+Escape is not handled here. A plain Escape is consumed in both outcomes, so it does not
  // reach the focused control as well.
  if (Key == Qt::Key_Escape && !(Shift & Qt::AltModifier)) {
    // Escape meant for a notice that takes no keys (a printer's, over the window) closes that
    // notice; with none open it leaves the window, as its Sair button does.
    if (!recepcao::FechaAvisoSemTeclado() && B_Sair->isVisible() && B_Sair->isEnabled()) B_Sair->click();
    Key = 0;
    return;
  }
  // Ctrl+Shift+R or Ctrl+Shift+F3 opens the typed entry of a code in mode 0. Cancelling or leaving
  // it blank starts no read.
  if (FormaEntradaIndice() == 0 && (Shift & Qt::ShiftModifier) && (Shift & Qt::ControlModifier) &&
      (Key == Qt::Key_R || Key == Qt::Key_F3)) {
    const std::string codigo = forms::InputBox("Recepção Manual - Código de Barras", "Código de Barras:", "");
    if (!forms::Trim(codigo).empty()) Le(codigo, OrigemLeitura::Manual);
  }
  // The keys from here on belong to the pallet panel and do nothing while it is hidden.
  if (!pnlPaletizar->isVisibleTo(this)) return;
  if (Key == Qt::Key_F3) {
    if (F_FramePaletizar1->btnEncerrarPallet->isEnabled()) F_FramePaletizar1->btnEncerrarPallet->click();
    // The grid is refreshed even if the close button was disabled and nothing was clicked.
    F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
  } else if (Key == Qt::Key_F8) {
    if (F_FramePaletizar1->btnEtiquetaPallet->isEnabled()) F_FramePaletizar1->btnEtiquetaPallet->click();
  } else if (Key == Qt::Key_F7) {
    if (F_FramePaletizar1->btnEnderecarPallet->isEnabled()) F_FramePaletizar1->btnEnderecarPallet->click();
  }
}

bool TF_Recepcao_Produto_Detalhe::TrataCodigoBarras(const std::string& texto, bool composto) {
  // Entry for callers that bring a finished code. False does not always mean refused: a code that
  // is not composed and arrives during another read is queued and also returns false.
  return Le(texto, composto ? OrigemLeitura::Composta : OrigemLeitura::Externa);
}

bool TF_Recepcao_Produto_Detalhe::Le(const std::string& texto, OrigemLeitura origem) {
  // Cleared at once, also for a read that is merely queued: its text is already kept in the queue,
  // so the barcode edit may be emptied.
  preRecusada_ = false;
  if (lendo_) {
    // A weighing's code is not kept for later: the weighing learns at once that it was not taken.
    if (origem == OrigemLeitura::Composta) {
      Mensagem("Atenção! Aguarde o fim da leitura em andamento e confirme a pesagem novamente.", 20);
      return false;
    }
    // A read that arrives inside another (a packet while a message of the previous read is up)
    // waits for it to end.
    leiturasPendentes_.push_back({texto, origem});
    return false;
  }
  // Messages and dialogs shown during a read run the event loop, so a new packet or key can call
  // Le again before this one has ended. The flag turns such a call into a queued read instead of
  // letting it overwrite DadosEntrada.
  lendo_ = true;
  struct Fim {
    TF_Recepcao_Produto_Detalhe* w;
    ~Fim() {
      // Done in a destructor so that an exception in the read also releases the flag. Otherwise
      // every later read would be queued for good.
      w->lendo_ = false;
      if (w->leiturasPendentes_.empty()) return;
      // The waiting reads run one at a time from the event loop, in order of arrival.
      QTimer::singleShot(0, w, [w = w] {
        // Another read may have started, or emptied the queue, between the timer being set and
        // firing. If one is running, its own end sets a new timer, so nothing waiting is lost.
        if (w->lendo_ || w->leiturasPendentes_.empty()) return;
        TLeituraPendente proxima = w->leiturasPendentes_.front();
        // The read is copied and taken off the queue before it runs, so a failure does not make it
        // run twice. The next one in the queue is scheduled when this one ends.
        w->leiturasPendentes_.pop_front();
        forms::RunGuarded([&] { w->Le(proxima.texto, proxima.origem); });
      });
    }
  } fim{this};
  // The outcome is held in a local and copied to the member at the end, because a read that
  // arrives in the meantime resets the member to false while it is being queued.
  bool preRecusada = false;
  const bool resultado = LeAgora(texto, origem, preRecusada);
  preRecusada_ = preRecusada;
  return resultado;
}

bool TF_Recepcao_Produto_Detalhe::LeAgora(const std::string& texto, OrigemLeitura origem, bool& preRecusada) {
  // Every code read (not the one the weighing composes) is logged and passes the same checks.
  if (origem != OrigemLeitura::Composta && origem != OrigemLeitura::Pallet &&
      ParametroLista("ATIVA_CONTROLE_LOG_ETIQUETA") == 1)
    GravaLogLeituraEtiqueta(Campo("ID_RECEPCAO_PRODUTO").AsString(), texto,
                            nomeTerminal.empty() ? NomeTerminal() : nomeTerminal, RECEPCAO);
  // Just the abort of a check counts as a refusal; other exceptions go on to the caller. The log
  // is written before this point, so refused codes are logged too.
  try {
    ValidaNumeroNotaTransferencia();
    VerificaCaixaRastreada(forms::Trim(texto));
  } catch (const forms::EAbort&) {
    preRecusada = true;
    return false;
  }
  // The serial path neither strips a final "A" nor checks the 37 and 40 character layouts. It has
  // its own checks in LeituraSerial.
  if (origem == OrigemLeitura::Serial) {
    DadosEntrada = recepcao::NormalizaCodigoBarras(texto);
    return LeituraSerial();
  }
  // A code the weighing composed has no trailing "A" and is always checked at 37 or 40
  // characters; a code read here loses its "A", and at 38 or 41 characters it is checked too.
  int validar = 0;
  if (origem == OrigemLeitura::Composta) {
    DadosEntrada = recepcao::NormalizaCodigoBarras(texto);
    // The length is taken after normalisation. Other lengths leave validar at 0, which
    // ValidaLayoutPropria lets through.
    if (DadosEntrada.size() == 37 || DadosEntrada.size() == 40)
      validar = static_cast<int>(DadosEntrada.size());
  } else {
    const recepcao::TCodigoLido lido = recepcao::SemFinalA(texto);
    DadosEntrada = recepcao::NormalizaCodigoBarras(lido.codigo);
    validar = lido.validarLayout;
  }
  // Both belong to this read only: they are put back when it ends.
  const Restaura<int> validacao(layoutAValidar_, validar);
  // The dispatcher and what it calls see these values through the fields. The guards live until
  // DespachaLeitura has returned, so the next read does not inherit them.
  const Restaura<bool> composto(CodigoComposto, origem == OrigemLeitura::Composta);
  return DespachaLeitura();
}

bool TF_Recepcao_Produto_Detalhe::CaixaTransferenciaPendente() {
  // True here means that no box is being held. The method answers true when the new read must be
  // dropped, so its callers return at once on true.
  if (vconfirmou_peso_transferencia) return false;
  // The held box's own label read again (a reader that reads the label before it again and again):
  // the same box, still waiting for its weight, with nothing to tell the operator.
  if (!DadosEntrada.empty() && DadosEntrada == codigoRetido_) return true;
  Mensagem("Atenção! A caixa " + v_numero_caixaT +
               " aguarda a confirmação do peso.\rConfirme o peso antes de ler "
               "outra etiqueta.",
           20);
  return true;
}

// A held box pulls the focus to its weight. If the weight edit cannot take it, or no box is held,
// it goes to the barcode edit.
void TF_Recepcao_Produto_Detalhe::FocoFinalLeitura() {
  if (!vconfirmou_peso_transferencia && forms::CanFocus(edPeso))
    SetActiveControl(edPeso);
  else
    Foca(*this, edtCodBar);
}

bool TF_Recepcao_Produto_Detalhe::ValidaLayoutPropria(int L) {
  if (L != 37 && L != 40) return true;
  std::string motivo;
  try {
    // The layout for this length has to be located first, since the validation below works on
    // whatever LayoutCodigoBarras currently holds.
    LocalizaParametros("", L);
    motivo = recepcao::ValidaLayoutEtiquetaPropria(LayoutCodigoBarras, L, CodigoFabrica);
  } catch (const std::exception& e) {
    // A failure while looking up or checking the layout is treated as an invalid layout, with the
    // error text shown as the reason.
    motivo = e.what();
  }
  if (motivo.empty()) return true;
  Mensagem("Parâmetro de Código de Barras de " + N(L) + " posições inválido!\r" + motivo, 19);
  DadosEntrada.clear();
  return false;
}

bool TF_Recepcao_Produto_Detalhe::DespachaLeitura() {
  // The focus is settled on every way out, early returns included. Exceptions are swallowed
  // because one leaving a destructor during unwinding would end the program.
  struct FocoFinal {
    TF_Recepcao_Produto_Detalhe* w;
    ~FocoFinal() {
      try {
        w->FocoFinalLeitura();
      } catch (...) {
      }
    }
  } focoFinal{this};
  // Checked before anything else: going further could replace the data of the box that is still
  // waiting for its weight.
  if (CaixaTransferenciaPendente()) {
    DadosEntrada.clear();
    return false;
  }
  if (!ValidaLayoutPropria(layoutAValidar_)) return false;
  // Supplier labels take this route without a layout search by length. The function object, when
  // set, replaces the window's own routine, as LeitorPallet does further down.
  if (ParametroLista("UTILIZA_LEITURA_ETQ_FORNECEDOR") == 1)
    return LeitorEtiquetaFornecedor ? LeitorEtiquetaFornecedor() : ProcessaEtiquetaFornecedor();
  bool resultado = false;
  // The layout check may have located a layout before, or none. It is located again by the actual
  // length: a code of 40 characters needs a registered layout of 40 positions.
  LocalizaParametros("", static_cast<double>(DadosEntrada.size()));
  if (LayoutCodigoBarras.Existe()) {
    resultado = LeitorPallet ? LeitorPallet() : LeituraPallet();
  } else {
    Mensagem("É Necessário Cadastrar o Parâmetro de Código de Barras de " +
                 N(static_cast<int64_t>(DadosEntrada.size())) + " posições!\r",
             19);
  }
  DadosEntrada.clear();
  // The barcode edit gets the focus back at once when no weight confirmation applies to this type
  // of reception. When it does apply, that happens just if the weighing group is disabled, meaning
  // no box was put on hold.
  if (!recepcao::RegrasTipo(Tipo()).confirmaPesoPorParametro &&
      ParametroLista("CONFIRMAR_PESO_TRANSFERENCIA") != 1)
    FocaCodigoBarras();
  else if (!GroupBoxPesagem->isEnabled())
    FocaCodigoBarras();
  return resultado;
}

bool TF_Recepcao_Produto_Detalhe::LeituraSerial() {
  if (CaixaTransferenciaPendente()) {
    DadosEntrada.clear();
    return false;
  }
  const bool fornecedor = ParametroLista("UTILIZA_LEITURA_ETQ_FORNECEDOR") == 1;
  if (!fornecedor) {
    // The layout must exist before the header is saved and the reader paused, so a code of unknown
    // length changes nothing but DadosEntrada.
    LocalizaParametros("", static_cast<double>(DadosEntrada.size()));
    if (!LayoutCodigoBarras.Existe()) {
      Mensagem(
          "É necessário parametrizar o Código de Barras no Parâmetros de Código de Barra!\n\rCódigo de "
          "Barras lido "
          "com " +
              N(static_cast<int64_t>(DadosEntrada.size())) + " posições.",
          14);
      DadosEntrada.clear();
      return false;
    }
  }
  // A header still being inserted is saved first, so that the box is added to a recorded
  // reception, and then put back in edit so the operator can go on.
  if (lista_.MainTable.State() == db::TDataSetState::dsInsert) {
    Grava();
    lista_.MainTable.Edit();
  }
  PausaLeitor();
  // The port is resumed and the code dropped however the read ends.
  struct Retoma {
    TF_Recepcao_Produto_Detalhe* w;
    ~Retoma() {
      w->RetomaLeitor();
      // The return value is computed before this runs, so the reading routines still see the code;
      // it is dropped after them.
      w->DadosEntrada.clear();
    }
  } retoma{this};
  if (GroupBoxProdutos->isEnabled()) Foca(*this, cxGrid2DBTableView1);
  informouCaixa = true;
  if (fornecedor) return LeitorEtiquetaFornecedor ? LeitorEtiquetaFornecedor() : ProcessaEtiquetaFornecedor();
  return LeitorPallet ? LeitorPallet() : LeituraPallet();
}

// ---------------------------------------------------------------------------------------------
// Own box labels.

void TF_Recepcao_Produto_Detalhe::GravaCaixa(const TCaixaLida& c) {
  // A handler, when set, takes the whole box and the window's own insertion is skipped. Both the
  // direct and the held path must fill TCaixaLida completely for this.
  if (GravaCaixaLida) {
    GravaCaixaLida(c);
    return;
  }
  GravaItemRecepcao(c.QuantidadeEtiquetas, c.TamanhoNumeroCaixa, c.NumeroCaixa, c.Peso, c.SequencialProduto,
                    c.Quantidade, c.TaraTotal, c.TaraEmbalagem, c.TaraCaixa, c.DataProducao,
                    c.DestinoRecepcao, c.IdIdioma, c.ImprimirEtiqueta, c.PalletizarAutomatico);
}

bool TF_Recepcao_Produto_Detalhe::ConfereAntesDaLeitura() {
  // A held transfer box is inserted when its weight comes; another box would take its place.
  if (CaixaTransferenciaPendente()) {
    DadosEntrada.clear();
    return false;
  }
  forms::TDateTime validade = 0;
  // The date is demanded just when its field can be used, its text is not a valid date and the
  // parameter requires it. An empty text counts as not valid.
  if (forms::CanFocus(cxDataValidade) &&
      !forms::TryStrToDate(recepcao::TextoDoEdit(cxDataValidade), validade) &&
      ParametroLista("OBRIGA_DATA_VALIDADE_RECEPCAO") == 1) {
    Mensagem("Atenção! Informe a Data de Validade!", 22);
    SetActiveControl(cxDataValidade);
    return false;
  }
  if (EdtNumeroLote->isVisibleTo(this) && recepcao::TextoDoEdit(EdtNumeroLote).empty() &&
      ParametroLista("OBRIGA_NUMERO_LOTE_RECEPCAO") == 1) {
    Mensagem("Atenção! Informe o Número do Lote!", 22);
    Foca(*this, EdtNumeroLote);
    return false;
  }
  // A closing date on the header means the reception is finished and takes no more items.
  if (!recepcao::CampoVazio(Campo("Data Encerramento"))) {
    Mensagem("Recepção encerrada!\rImpossível adicionar algum item.", 20);
    return false;
  }
  // In these types the items come from the order when the header is saved, so single labels are
  // refused.
  if (recepcao::RegrasTipo(Tipo()).entradaPeloPedido) {
    Mensagem(
        "No tipo de recepção \"Exportação\" não é possível adicionar algum item.\rInforme o Pedido e Grave "
        "para "
        "recepcionar as etiquetas do pedido automaticamente.",
        16);
    return false;
  }
  // The checks come first: a refused read does not save the header. After saving, the header
  // returns to edit as it was before.
  if (Editando()) {
    Grava();
    lista_.MainTable.Edit();
  }
  return true;
}

// Pieces and tare come from the edits; the weight is not filled here, because the caller adds it
// from valorPesado_ when the weighing supplied one.
recepcao::TValorPesado TF_Recepcao_Produto_Detalhe::ValorDigitado() const {
  recepcao::TValorPesado valor;
  valor.pecas = recepcao::PecasDigitadas(edPecas->text().toStdString());
  valor.tara = recepcao::TaraDigitada(edtTara->text().toStdString());
  return valor;
}

bool TF_Recepcao_Produto_Detalhe::AlmoxarifadoDaCaixa(const std::string& codigoProduto) {
  // The header's, else the product's in the company.
  try {
    // The warehouse must belong to the current company, both for the header's code and for the
    // product's.
    const std::string condicao = "CODIGO_EMPRESA = " + N(lista_.Empresa());
    db::Variant almoxarifado =
        BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", condicao,
                   Campo("Código Almoxarifado").Value());
    if (recepcao::ValorVazio(almoxarifado)) {
      almoxarifado = recepcao::ValorConsulta(
          "SELECT p.codigo_almoxarifado FROM veska_ven.produto p, veska_mat.v_almoxarifado a "
          "WHERE a.codigo_almoxarifado = p.codigo_almoxarifado AND a.codigo_empresa = :e AND "
          "p.codigo_produto = :c",
          {{"e", lista_.Empresa()}, {"c", codigoProduto}});
      // The header must be in edit before its field is written. The product's warehouse then stays
      // in the header, so following boxes find it there.
      PoeEmEdicao();
      Campo("Código Almoxarifado").SetValue(almoxarifado);
      dbAlmoxarifadoExit();
    }
    // The field is tested again as well as the value, because the exit handler has run since it
    // was set and may have changed it.
    if (!recepcao::ValorVazio(almoxarifado) && !recepcao::CampoVazio(Campo("Código Almoxarifado")))
      return true;
  } catch (...) {
  }
  // An empty result and an exception in the lookup both end here, so the box is refused with the
  // same message.
  Mensagem("Almoxarifado não encontrado ou inativo!", 28);
  DadosEntrada.clear();
  return false;
}

bool TF_Recepcao_Produto_Detalhe::PecaRastreadaDaCaixa(double sequencial) {
  // Without the dialog, or if it is left without OK, the piece cannot be identified and the box is
  // not recorded.
  if (!F_Recepcao_Produto_Sequencia || F_Recepcao_Produto_Sequencia->ShowModal() != forms::mrOk) {
    Foca(*this, edProduto);
    return false;
  }
  const int sequencia = F_Recepcao_Produto_Sequencia->Sequencia();
  const int banda = F_Recepcao_Produto_Sequencia->Banda();
  const forms::TDateTime abate = F_Recepcao_Produto_Sequencia->DataAbate();
  const std::string digitada = F_Recepcao_Produto_Sequencia->cxDataAbate->text().toStdString();
  const double idRecepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  // The piece must be on the tracing map of this same reception. TRUNC on both sides compares
  // days, so a time of day stored with the slaughter date makes no difference.
  const db::Variant rastreado = recepcao::ValorConsulta(
      "SELECT id_recepcao_item_rastreado FROM veska_pcp.recepcao_item_rastreado WHERE id_recepcao_produto = "
      ":r "
      "AND sequencia_abate = :s AND banda = :b AND sequencial_produto = :p AND TRUNC(data_abate) = TRUNC(:d)",
      {{"r", idRecepcao},
       {"s", sequencia},
       {"b", banda},
       {"p", sequencial},
       {"d", db::Variant::DateTime(abate)}});
  if (rastreado.IsNull()) {
    Mensagem("Sequencia " + N(sequencia) + " - " + N(banda) + " - " + digitada +
                 " da peça não foi encontrada no mapa de rastreabilidade!",
             14);
    Foca(*this, edtCodBar);
    return false;
  }
  // From here the piece is known, and its identity is kept in the window's fields together with
  // its slaughter date.
  RastrSequencia = sequencia;
  RastrBanda = banda;
  RastrID = rastreado.AsFloat();
  data_abate = abate;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT COUNT(*) QUANTIDADE, TRUNC(r.data_abate) DATA_ABATE",
      "  FROM veska_ven.item_recepcao_produto i, veska_pcp.recepcao_item_rastreado r",
      " WHERE i.id_recepcao_produto = :r AND i.sequencia_rastreabilidade = :s AND i.banda = :b",
      "   AND i.sequencial_produto = :p AND r.id_recepcao_item_rastreado = i.id_recepcao_item_rastreado",
      "   AND TRUNC(r.data_abate) = TRUNC(:d)", " GROUP BY TRUNC(r.data_abate)"});
  q.ParamByName("r").SetAsFloat(idRecepcao);
  q.ParamByName("s").SetAsInteger(sequencia);
  q.ParamByName("b").SetAsInteger(banda);
  q.ParamByName("p").SetAsFloat(sequencial);
  q.ParamByName("d").SetAsDateTime(abate);
  q.Open();
  // Because of the GROUP BY, a piece not received yet gives no row at all rather than a count of
  // 0, so an empty result is the normal, accepted case.
  if (q.IsEmpty() || q.FieldByName("QUANTIDADE").AsInteger() <= 0) return true;
  const db::TField& lida = q.FieldByName("DATA_ABATE");
  // The whole part of the date is the day: 45000.25 and 45000.75 are the same day, while 45001.0
  // is another.
  if (lida.IsNull() || static_cast<int64_t>(lida.AsDateTime()) == static_cast<int64_t>(abate))
    Mensagem("A peça sequencia " + N(sequencia) + "-" + N(banda) + "-" + digitada + " já foi recepcionada! !",
             14);
  else
    Mensagem("A peça com a sequencia " + N(sequencia) + "-" + N(banda) + " não encontrada na data de abate " +
                 forms::DateToStr(abate) + "!",
             14);
  Foca(*this, edtCodBar);
  return false;
}

bool TF_Recepcao_Produto_Detalhe::IdiomaDaCaixa(db::Variant& idioma) {
  const auto focaIdioma = [this] {
    if (edtIdioma->isVisibleTo(this) && edtIdioma->isEnabled()) Foca(*this, edtIdioma);
  };
  try {
    // An empty or non-numeric text raises an exception here and is reported as a problem. A number
    // that is not in the table is reported further down as not found.
    const double numero = forms::StrToFloat(recepcao::TextoDoEdit(edtIdioma));
    idioma = BuscaCampo("VESKA_PCP.IDIOMA", "ID_IDIOMA", "ID_IDIOMA", "", db::Variant(numero));
  } catch (...) {
    Mensagem("Problemas ao localizar o Idioma da Etiqueta a ser Impressa!", 23);
    focaIdioma();
    return false;
  }
  if (!recepcao::ValorVazio(idioma)) return true;
  Mensagem("Idioma da Etiqueta a ser Impressa não localizado!", 23);
  focaIdioma();
  return false;
}

void TF_Recepcao_Produto_Detalhe::SeguraCaixaTransferencia(const TCaixaLida& lida,
                                                           const std::string& codigoProduto) {
  // The box waits for its weight on the scale; the weighing inserts it, with a load that settles
  // from now on (never the weight shown before it was read).
  vconfirmou_peso_transferencia = false;
  // Kept before the dispatcher clears DadosEntrada. CaixaTransferenciaPendente compares it with
  // later reads to ignore the held label read again.
  codigoRetido_ = DadosEntrada;
  EstadoBalanca.EsperaNovaLeitura();
  SetLedProduto(false);
  B_Pesagem->setEnabled(false);
  GroupBoxPesagem->setEnabled(true);
  pnlProduto->setEnabled(true);
  // The edits are opened to receive the box's data and locked again below once they are filled,
  // which leaves the weight as the one field in use.
  for (QLineEdit* e : {edtNumeroCaixa, edProduto, edtTara, edPecas, edPeso}) e->setEnabled(true);
  for (QLineEdit* e : {edtNumeroCaixa, edProduto, edtTara, edPecas})
    e->setStyleSheet(QStringLiteral("background: #f0f0f0;"));
  edPeso->setStyleSheet(QStringLiteral("background: #ffffe1;"));
  edtNumeroCaixa->setText(QString::fromStdString(lida.NumeroCaixa));
  edProduto->setText(QString::fromStdString(codigoProduto));
  edProdutoExit();
  // The tare shown is the one calculated for the product, while the tares kept for the insertion
  // are those already worked out from the label.
  edtTara->setText(QString::fromStdString(forms::FormatFloat("0.000", CalculaTaraProduto(codigoProduto))));
  edPecas->setText(QString::fromStdString(forms::FormatFloat("0", lida.Quantidade)));
  for (QLineEdit* e : {edtNumeroCaixa, edProduto, edtTara, edPecas}) e->setEnabled(false);
  edPeso->setEnabled(true);
  // Enabled but read only: the edit can hold the focus, yet the weight cannot be typed over.
  edPeso->setReadOnly(true);
  Foca(*this, edPeso);
  // Copies of the box for the later insertion, as the reading object and the edits will not hold
  // them reliably until then. Peso is left out, since the weight is the one still to come. A field
  // added to TCaixaLida needs its copy here too.
  v_qtdEtiquetasT = lida.QuantidadeEtiquetas;
  v_tmh_NumeroCaixaT = lida.TamanhoNumeroCaixa;
  v_numero_caixaT = lida.NumeroCaixa;
  v_sequencial_produtoT = lida.SequencialProduto;
  v_quantidadeT = lida.Quantidade;
  v_tara_totalT = lida.TaraTotal;
  v_tara_embalagemT = lida.TaraEmbalagem;
  v_tara_caixaT = lida.TaraCaixa;
  v_data_producaoT = lida.DataProducao;
  v_DestinoRecepcaoT = lida.DestinoRecepcao;
  v_Id_IdiomaT = lida.IdIdioma;
  v_ImprimirEtiquetaT = lida.ImprimirEtiqueta;
  v_PalletizarAutomaticoT = lida.PalletizarAutomatico;
}

bool TF_Recepcao_Produto_Detalhe::ProcessaLeituraCaixa() {
  retornoFuncaoLDE = false;
  // Always gives false, so a step can refuse with a single return. Some refusals keep the code in
  // DadosEntrada; limpaEntrada says which.
  const auto recusa = [this](const recepcao::TRecusaCaixa& r) {
    Mensagem(r.texto, r.tamanho);
    if (r.limpaEntrada) DadosEntrada.clear();
    return false;
  };
  if (!ConfereAntesDaLeitura()) return false;
  const recepcao::TipoRecepcao& tipo = recepcao::RegrasTipo(Tipo());
  const auto conta = [this] {
    ++contador_caixas;
    MostraContador();
  };
  if (DadosEntrada.empty()) {
    conta();
    return retornoFuncaoLDE;
  }

  recepcao::TLeituraCaixa& leitura = LeituraCaixa;
  // The steps on leitura build on each other: the box number is identified first, then its record
  // is located, then the product, the weight, the tares and the production date follow. Changing
  // the order would feed a step with data of an earlier box.
  if (const auto r = leitura.Identifica(LayoutCodigoBarras, DadosEntrada, CodigoFabrica)) return recusa(r);
  leitura.Localiza(lista_.Empresa(), tipo.localizaTransferencia);
  const int modo = FormaEntradaIndice();
  if (!LocalizaCaixaConsistencia(modo, leitura.caixa)) return false;
  if (const auto r = leitura.Produto(vProdutoPesado, tipo)) return recusa(r);
  if (!AlmoxarifadoDaCaixa(leitura.codigoProduto)) return false;

  // The weight the weighing handed over; the pieces and tare as the weighing fields show them now
  // (the expected box of a typed number may have filled them).
  recepcao::TValorPesado valor = ValorDigitado();
  // Without a weight handed over by the weighing, valor.peso stays unset and PesoQuantidade has to
  // work from the label data.
  if (valorPesado_) valor.peso = valorPesado_->peso;
  if (const auto r = leitura.PesoQuantidade(valor)) return recusa(r);
  double quantidade = leitura.quantidade;
  int etiquetas = 1;
  if (cbGancheira->isChecked()) {
    // With the hook rack checked, the spin value sets the number of labels and each stands for one
    // piece: 5 on the spin gives 5 labels of quantity 1.
    etiquetas = SpinGancheira->value();
    quantidade = 1;
  }
  // Pieces typed in the manual and standard-weight modes (and the scale mode showing them).
  if (modo == 2 || modo == 3 || (modo == 1 && edPecas->isVisibleTo(this))) {
    if (!valor.pecas) return recusa({"Problemas com o valor informado no campo \"Peças\" !", 26});
    if (*valor.pecas <= 0) return recusa({"O valor informado no campo Peças deve ser maior que zero!", 26});
    // Typed pieces win over both the label's quantity and the 1 set for the rack: rack 5 with 12
    // pieces typed gives 5 labels of quantity 12.
    quantidade = *valor.pecas;
  }
  // The tare is worked out before Tares is called, because that step takes the p_tara_ fields. The
  // value CalculaTaraProduto returns is not used here.
  if (tipo.rastreado)
    BuscaTaraCarretilha();
  else
    CalculaTaraProduto(leitura.codigoProduto);
  if (const auto r = leitura.Tares(p_tara_embalagem, p_tara_caixa, p_tara_total_und, valor, etiquetas))
    return recusa(r);
  if (leitura.Achou()) v_id_linha_producao = leitura.idLinhaProducao;
  if (const auto r = leitura.DataProducao(tipo.rastreado)) return recusa(r);
  if (!tipo.rastreado) {
    forms::TDateTime abate = 0;
    // A box with a record uses the slaughter date of that record, even over a date typed on
    // screen. Otherwise the typed date is used, and 0 if it is not valid. Tracked pieces get
    // theirs from PecaRastreadaDaCaixa.
    data_abate = leitura.Achou()                                                  ? leitura.dataAbate
                 : forms::TryStrToDate(recepcao::TextoDoEdit(cxDataAbate), abate) ? abate
                                                                                  : 0;
  }

  // The destination must fit the way of storing: with permite_enderecar_camara at 1 it must have a
  // chamber, otherwise it must have none.
  const db::Variant destino =
      BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "ID_DESTINO_RECEPCAO_PRODUTO", "CODIGO_DESTINO",
                 permite_enderecar_camara == 1 ? "ID_CAMARA IS NOT NULL" : "ID_CAMARA IS NULL",
                 Campo("CODIGO_DESTINO").Value());
  if (recepcao::ValorVazio(destino)) return recusa({"Destino da Recepção inválido!", 18});
  // The dialog for the piece opens after the checks above, so a box they refuse does not ask the
  // operator for sequence and side.
  if (tipo.rastreado && !PecaRastreadaDaCaixa(leitura.sequencial)) return false;

  // The box read is the current product: its own movement form says whether it goes on an RFID
  // trolley (at a reader the product edit is hidden, so nothing else would set it).
  produto_utiliza_rfid =
      forms::UpperCase(forms::Trim(recepcao::ValorConsulta("SELECT forma_movimentacao FROM veska_ven.produto "
                                                           "WHERE sequencial_produto = :s",
                                                           {{"s", leitura.sequencial}})
                                       .AsString())) == "R";
  AbreLinhaProduto(leitura.sequencial);
  const bool paletiza = PaletizaAutomatico(leitura.sequencial);
  const bool imprime = DefineLayoutEtiqueta(leitura.sequencial);
  db::Variant idioma;
  // The language is needed just for a label that will be printed. Without printing, idioma stays
  // null and is stored that way.
  if (imprime && !IdiomaDaCaixa(idioma)) return false;

  // The number is demanded when the type of reception follows the parameter, both parameters are
  // on and the field still shows 0.
  if (tipo.sifPorParametro && ParametroLista("OBRIGA_SIF_COMPRA_PRODUTOS") == 1 &&
      ParametroLista("SOLICITA_SIF_COMPRA_PRODUTOS") == 1 && edtSif->Value() == 0) {
    forms::MessageDlg("É Necessário Informar o S.I.F", forms::mtWarning, {forms::mbOK});
    DadosEntrada.clear();
    Foca(*this, edtSif);
    return false;
  }

  // Filled after the last check, so neither the hold nor the insertion starts from a box that may
  // still be refused.
  TCaixaLida lida;
  lida.QuantidadeEtiquetas = etiquetas;
  lida.TamanhoNumeroCaixa = leitura.tamanhoCaixa;
  lida.NumeroCaixa = leitura.caixa;
  lida.Peso = leitura.peso;
  lida.SequencialProduto = leitura.sequencial;
  lida.Quantidade = quantidade;
  lida.TaraTotal = leitura.taraTotal;
  lida.TaraEmbalagem = leitura.taraEmbalagem;
  lida.TaraCaixa = leitura.taraCaixa;
  lida.DataProducao = leitura.dataProducao;
  lida.DestinoRecepcao = destino;
  lida.IdIdioma = idioma;
  lida.ImprimirEtiqueta = imprime;
  lida.PalletizarAutomatico = paletiza;

  // A box is held for the scale just if everything applies: a type that confirms weight by
  // parameter, entry mode 0, the parameter on, a located box and classification CCO. Any other box
  // is recorded at once with the weight already found.
  if (tipo.confirmaPesoPorParametro && modo == 0 && ParametroLista("CONFIRMAR_PESO_TRANSFERENCIA") == 1 &&
      leitura.Achou() && forms::UpperCase(forms::Trim(leitura.classificacao)) == "CCO") {
    SeguraCaixaTransferencia(lida, leitura.codigoProduto);
  } else {
    // A disabled weighing group also tells DespachaLeitura that no weight is awaited, so it
    // returns the focus to the barcode edit.
    if (modo == 0) GroupBoxPesagem->setEnabled(false);
    GravaCaixa(lida);
  }
  // A held box is counted when it is read, not when its weight arrives. If the insertion raises an
  // exception, this line is not reached and the count stays.
  conta();
  return retornoFuncaoLDE;
}
