// The return-to-stock window's scale mode: the box number and product typed, the scale frames, the
// weighing that composes the box barcode for the save, and the scale port.
#include <QTimer>
#include <chrono>
#include <cmath>
#include <thread>

#include "base/C_PesquisaGlobal5.h"
#include "base/FalhaBanco.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Guard.h"
#include "forms/Sound.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_Interno.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Quantidade_Etiqueta.h"
#include "reception/U_Recepcao_Valores.h"
#include "reception/U_RetornoEstoque_Pesagem.h"

using recepcao::NumeroDoEdit;
using recepcao::TPesagemRetorno;
using retorno_estoque::kCR;

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtNumeroCaixaExit() {
  const std::string t = forms::Trim(edtNumeroCaixa->text().toStdString());
  if (!t.empty()) (void)validaCaixa(static_cast<int16_t>(FormaEntradaIndice()), t);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnNumeroCaixaClick() {
  if (!btnNumeroCaixa->isEnabled()) return;
  std::string sql =
      "SELECT /*PRG #000*/ l.numero_caixa \"Numero Caixa\", p.codigo_produto \"Código Produto\", "
      "NVL(l.peso_expedido, l.peso) \"Peso\", l.quantidade \"Quantidade\" "
      "FROM veska_ven.item_pedido_lote ipl, veska_pcp.lote_entrada l, veska_ven.item_pedido ip, "
      "veska_ven.pedido pe, "
      "veska_mat.nota_saida n, veska_ven.produto p WHERE l.id_item_pedido_lote = ipl.id_item_pedido_lote "
      "AND ip.sequencial_item_pedido = ipl.sequencial_item_pedido AND pe.sequencial_pedido = "
      "ip.sequencial_pedido "
      "AND n.sequencial_pedido = pe.sequencial_pedido AND ipl.sequencial_nota_saida = "
      "n.sequencial_nota_saida "
      "AND p.sequencial_produto = l.sequencial_produto AND n.sequencial_nota_saida = :nota "
      "AND NOT EXISTS (SELECT 1 FROM veska_ven.item_recepcao_produto i WHERE i.id_recepcao_produto = "
      ":recepcao "
      "AND i.numero_caixa = l.numero_caixa)";
  db::ParamValues params = {{"nota", Campo("SEQUENCIAL_NOTA_SAIDA").Value()},
                            {"recepcao", Campo("ID_RECEPCAO_PRODUTO").Value()}};
  const std::string produto = forms::Trim(edtProduto->text().toStdString());
  if (!produto.empty() && !vCodigoPesagemAntigo.IsNull() && vCodigoPesagemAntigo.AsString() == produto) {
    sql += " AND p.codigo_produto = :produto";
    params.push_back({"produto", produto});
  }
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 1, 1, 1, pgWordSearch, "", params);
  if (v.IsNull()) return;
  edtNumeroCaixa->setText(QString::fromStdString(v.AsString()));
  edtNumeroCaixaExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnProdutoClick() {
  if (!btnProduto->isEnabled()) return;
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT DISTINCT /*PRG #000*/ p.descricao \"Descrição\", p.codigo_produto \"Produto\" "
      "FROM veska_ven.produto p, veska_ven.item_pedido ip, veska_mat.nota_saida n "
      "WHERE ip.sequencial_produto = p.sequencial_produto AND n.sequencial_pedido = ip.sequencial_pedido "
      "AND n.sequencial_nota_saida = :nota",
      2, 1, 1, pgWordSearch, "", {{"nota", Campo("SEQUENCIAL_NOTA_SAIDA").Value()}});
  if (v.IsNull()) return;
  edtProduto->setText(QString::fromStdString(v.AsString()));
  edtProdutoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtProdutoExit() {
  const std::string codigo = forms::Trim(edtProduto->text().toStdString());
  if (recepcao::NumeroDoTexto(codigo) <= 0) return;
  auto contaGancheira = [this] {
    SpinGancheira->setValue(verificaGancheira() ? std::max(1, static_cast<int>(vQuantidadePecaGancheira))
                                                : 1);
  };
  if (recepcao::CampoVazio(Campo("NOTA_SAIDA"))) {
    forms::MessageDlg("ATENÇÃO! É necessário informar o Número do Documento. Por favor verifique.",
                      forms::mtWarning, {forms::mbOK});
    if (forms::CanFocus(edtNumeroDocumento)) SetActiveControl(edtNumeroDocumento);
    contaGancheira();
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT DISTINCT p.codigo_produto CODIGO_PRODUTO, p.descricao DESCRICAO, p.sequencial_produto "
      "SEQUENCIAL_PRODUTO, "
      "NVL(p.tara_producao, 0) + NVL(pp.tara_carretilha, 0) + NVL(pp.tara_gancheira, 0) TARA_TOTAL, "
      "NVL(p.peso_bruto * 0.15, 0) PESO_MINIMO, NVL(p.utiliza_gancheira, 0) UTILIZA_GANCHEIRA, "
      "NVL(p.quantidade_caixa_pallet, 1) QUANTIDADE_CAIXA_PALLET, p.codigo_material CODIGO_MATERIAL "
      "FROM veska_ven.produto p, veska_ven.item_pedido_lote ipl, veska_ven.item_pedido ip, veska_ven.pedido "
      "pe, "
      "veska_mat.nota_saida n, veska_pcp.parametros pp "
      "WHERE ipl.sequencial_item_pedido = ip.sequencial_item_pedido AND ip.sequencial_produto = "
      "p.sequencial_produto "
      "AND pe.sequencial_pedido = ip.sequencial_pedido AND n.sequencial_pedido = pe.sequencial_pedido "
      "AND pp.codigo_empresa(+) = n.codigo_empresa AND n.sequencial_nota_saida = :nota AND p.codigo_produto "
      "= :codigo");
  q.ParamByName("nota").SetValue(Campo("SEQUENCIAL_NOTA_SAIDA").Value());
  q.ParamByName("codigo").SetAsString(codigo);
  q.Open();
  if (q.IsEmpty()) {
    forms::MessageDlg("O Produto informado não foi expedido no documento " + Campo("NOTA_SAIDA").AsString() +
                          ". Por Favor verifique.",
                      forms::mtWarning, {forms::mbOK});
    edtPesoBruto->setText(QStringLiteral("0"));
    edtTara->setText(QStringLiteral("0"));
    txtProduto->clear();
    if (forms::CanFocus(edtProduto)) SetActiveControl(edtProduto);
    return;
  }
  edtTara->setText(
      QString::fromStdString(forms::FormatFloat("0.000", q.FieldByName("TARA_TOTAL").AsFloat())));
  txtProduto->setText(QString::fromStdString(q.FieldByName("DESCRICAO").AsString()));
  vPesoMinimoProduto = q.FieldByName("PESO_MINIMO").AsFloat();
  // Another product is no sign that the load on the scale changed: the weighing stays as the
  // scale's readings leave it.
  if (vCodigoPesagemAntigo.IsNull() || vCodigoPesagemAntigo.AsString() != codigo)
    vCodigoPesagemAntigo = db::Variant(codigo);
  {
    db::TQuery g;
    g.DatabaseName = "Data_Base";
    g.SQL.SetText(
        "SELECT gr.descricao, f.descricao FROM veska_mat.material m, veska_mat.grupo gr, veska_mat.familia f "
        "WHERE m.codigo_material = :m AND gr.codigo_grupo(+) = m.codigo_grupo AND f.codigo_familia(+) = "
        "m.codigo_familia");
    g.ParamByName("m").SetValue(q.FieldByName("CODIGO_MATERIAL").Value());
    g.Open();
    lblGrupo->setText(g.IsEmpty() ? QString() : QString::fromStdString(g.Fields(0).AsString()));
    lblFamilia->setText(g.IsEmpty() ? QString() : QString::fromStdString(g.Fields(1).AsString()));
  }
  vUtilizaGancheira = q.FieldByName("UTILIZA_GANCHEIRA").AsInteger() == 1;
  vQuantidadePecaGancheira = q.FieldByName("QUANTIDADE_CAIXA_PALLET").AsFloat();
  contaGancheira();
}

// ---------------------------------------------------------------------------------------------
// Scale frames and the weighing.

void TF_RecepcaoProdutoDetalheRetornoEstoque::ComDataPacketBalancaPacket(const std::string& packet) {
  QuadroChegou();
  // Nothing modal runs inside the port's read handler: the confirm and the messages a frame asks
  // for run from the event loop once it returned.
  ++naLeituraBalanca_;
  struct Fim {
    int& n;
    ~Fim() { --n; }
  } fim{naLeituraBalanca_};
  LeituraGenerica(packet);
}

// A frame came: the scale is live until its next frame is overdue.
void TF_RecepcaoProdutoDetalheRetornoEstoque::QuadroChegou() {
  tmrVigiaBalanca_->start(static_cast<int>(VigiaBalanca.Chegou(relogioBalanca_.elapsed())));
  AtualizaStatusBalanca();
}

// The scale's frames stopped: its last reading stays on the display, nothing confirms it, and
// only a load that settles once frames come again is weighed.
void TF_RecepcaoProdutoDetalheRetornoEstoque::BalancaPerdida() {
  tmrVigiaBalanca_->stop();
  VigiaBalanca.Perdida();
  EstadoBalanca.EsperaNovaLeitura();
  SetLedProduto(false);
  btnPesagem->setEnabled(false);
  AtualizaStatusBalanca();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::LeituraGenerica(const std::string& pacote) {
  if (!GroupBoxPesagem->isVisibleTo(this)) return;
  // A frame that arrives while a weighing is being confirmed (inside one of its messages) weighs
  // nothing: it must not confirm the same load again. It still shows whether the weighed box left.
  if (pesando_ || confirmacaoAgendada_) {
    if (objBalanca)
      leituraNaPesagem_.Le(EstadoBalanca, *objBalanca, pacote, vPesoMinimoProduto,
                           parametroPeriferico.QuantidadeVerificacaoPeso);
    return;
  }
  leituraNaPesagem_.Esquece();
  try {
    const double codigo = NumeroDoEdit(edtProduto);
    const double tara = NumeroDoEdit(edtTara);
    double liquido = 0;
    if (codigo > 0) liquido = -tara;
    auto mostra = [this](double v) {
      edtPesoBruto->setText(QString::fromStdString(forms::FormatFloat("0.000", v)));
    };
    const bool segue = PesagemLiberada() && codigo != 0;
    // The settings' wait before a frame is read (on the window's thread, as the scale expects).
    if (segue && parametroPeriferico.TempoEspera > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(parametroPeriferico.TempoEspera));
    objBalanca->processarString(pacote);
    // The scale's state follows every reading, wherever the focus is; a frame the routine could
    // not read is no reading (the display and the state stay).
    const bool lido = objBalanca->StringProcessada;
    const double peso = objBalanca->Peso();
    const bool estavel = objBalanca->PesoEstavel();
    if (lido) {
      EstadoBalanca.Registra(peso, estavel, vPesoMinimoProduto,
                             parametroPeriferico.QuantidadeVerificacaoPeso);
      if (peso > 0) EstadoBalanca.Conta(peso, estavel);
      MostraRetireCaixa();
    }
    if (!segue) {
      if (codigo > 0) mostra(liquido);
      return;
    }
    if (lido) {
      if (estavel && peso > vPesoMinimoProduto && !ckbPesoAutomatico->isChecked() &&
          FormaEntradaIndice() == 1 && forms::CanFocus(edtPesoBruto)) {
        SetActiveControl(edtPesoBruto);
        edtPesoBruto->selectAll();
      }
      using Confirmacao = TPesagemRetorno::TQuadro::Confirmacao;
      const TPesagemRetorno::TQuadro quadro = TPesagemRetorno::LeQuadro(
          peso, estavel, tara, codigo > 0, vPesoMinimoProduto,
          EstadoBalanca.Assentado(peso, AssentadasNaJanela()), ckbPesoAutomatico->isChecked());
      if (quadro.pesoGravar) vPesoGravar = *quadro.pesoGravar;
      mostra(quadro.mostrado);
      switch (quadro.confirmacao) {
        case Confirmacao::Mantem:
          break;
        case Confirmacao::SemBotao:
          btnPesagem->setEnabled(false);
          break;
        case Confirmacao::Apagada:
          SetLedProduto(false);
          btnPesagem->setEnabled(false);
          break;
        case Confirmacao::PeloPeso:
          SetLedProduto(NumeroDoEdit(edtPesoBruto) > 0);
          btnPesagem->setEnabled(LedProdutoLigado());
          break;
      }
      if (quadro.confirmaSozinha) ConfirmaPesagemAutomatica();
    }
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    const std::string texto = std::string("Erro na Rotina de Pesagem Genérica. Erro:") + base::TextoFalha(e);
    if (naLeituraBalanca_ == 0) {
      forms::MessageDlg(texto, forms::mtError, {forms::mbOK});
    } else {
      QTimer::singleShot(0, this, [texto] {
        forms::RunGuarded([&] { forms::MessageDlg(texto, forms::mtError, {forms::mbOK}); });
      });
    }
  }
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::PesagemLiberada() const {
  return recepcao::CampoComFoco(edtPesoBruto, vPesagemLiberada);
}

int TF_RecepcaoProdutoDetalheRetornoEstoque::AssentadasNaJanela() const {
  const TParametrizacaoPeriferico& p = parametroPeriferico;
  const int n = recepcao::TEstadoBalanca::AssentadasParaPeso(p.QuantidadeVerificacaoPeso);
  // Stability by repeated readings: the scale routine counted the station's readings already.
  if (p.UtilizaEstabilizacaoBalanca == 0) return std::max(0, n - p.QuantidadeVerificacaoPeso);
  return n;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MostraRetireCaixa() {
  const bool mostra =
      FormaEntradaIndice() == 1 && GroupBoxPesagem->isVisibleTo(this) && EstadoBalanca.RetireCaixa();
  if (lblRetireCaixa->isHidden() == mostra) lblRetireCaixa->setVisible(mostra);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoEnter() {
  vPesagemLiberada = true;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoExit() {
  vPesagemLiberada = false;
  if (NumeroDoEdit(edtPesoBruto) > 0) ConfirmaPesagemAutomatica();
  vNovoProduto = 1;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoKeyDown(int& Key) {
  vNovoProduto = (Key == Qt::Key_Return || Key == Qt::Key_Enter) ? 0 : 1;
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtPesoBrutoChange() {
  txtPesoLiquido->setText(QString::fromStdString(forms::FormatFloat("###0.000", NumeroDoEdit(edtPesoBruto))));
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfirmaPesagemAutomatica() {
  if (pesando_ || confirmacaoAgendada_) return;
  if (naLeituraBalanca_ > 0) {
    // From the event loop, once the read handler returned; frames meanwhile are dropped.
    confirmacaoAgendada_ = true;
    QTimer::singleShot(0, this, [this] {
      forms::RunGuarded([this] {
        confirmacaoAgendada_ = false;
        if (isVisible()) ConfirmaPesagemAutomatica();
      });
    });
    return;
  }
  // Without a box number the pending weighing waits for it (the confirm button still refuses).
  if (GroupBoxPesagem->isVisibleTo(this) && btnPesagem->isEnabled() && EstadoBalanca.Liberada() &&
      !forms::Trim(edtNumeroCaixa->text().toStdString()).empty())
    btnPesagemClick();
  if (!ckbPesoAutomatico->isChecked() && vNovoProduto == 0 && FormaEntradaIndice() == 1 &&
      forms::CanFocus(edtPesoBruto)) {
    SetActiveControl(edtPesoBruto);
    edtPesoBruto->selectAll();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnPesagemClick() {
  if (pesando_) return;
  struct Fim {
    TF_RecepcaoProdutoDetalheRetornoEstoque* w;
    ~Fim() {
      w->edtNumeroCaixa->clear();
      if (forms::CanFocus(w->edtNumeroCaixa)) w->SetActiveControl(w->edtNumeroCaixa);
    }
  } fim{this};
  if (forms::UpperCase(Campo("Forma Entrada").AsString()) == "P" && ckbImprimeEtiqueta->isChecked()) {
    // A record in the standard-weight mode (the list never makes one here) takes its labels through
    // the label-quantity dialog: each label is one weighing of this window's current entry, so a
    // returned box, which comes back once, ends the repetitions at the second.
    auto dialogo = std::make_unique<TF_Recepcao_Produto_Quantidade_Etiqueta>(this);
    dialogo->EmpresaJanela = [this] { return Empresa(); };
    dialogo->PesagemJanela = [this] { return ExecutaPesagemProduto(); };
    dialogo->DetalheJanela = [this] { b_DetalheClick(); };
    F_Recepcao_Produto_Quantidade_Etiqueta = dialogo.get();
    struct Solta {
      ~Solta() { F_Recepcao_Produto_Quantidade_Etiqueta = nullptr; }
    } solta;
    dialogo->ShowModal();
    return;
  }
  (void)ExecutaPesagemProduto();
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ProdutoInativoAlmoxarifado(double codigoMaterial) {
  const db::Variant ativo = recepcao::ValorConsulta(
      "SELECT ativo FROM veska_mat.estoque WHERE codigo_almoxarifado = :a AND codigo_material = :m",
      {{"a", Campo("Código Almoxarifado").AsFloat()}, {"m", codigoMaterial}});
  if (!ativo.IsNull() && ativo.AsInteger() != 0) return false;
  ExibirMensagemExpedicao(
      "O almoxarifado " + Campo("Código Almoxarifado").AsString() + " não está ativo para o Produto " +
          forms::Trim(edtProduto->text().toStdString()) + "! Verifique os dados no cadastro de Produto !",
      14);
  return true;
}

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::ComporCodigoBarras(const std::string& numeroCaixa,
                                                                        const std::string& ean,
                                                                        double peso) const {
  return TPesagemRetorno::ComporCodigoBarras(numeroCaixa, ean, peso, Campo("Data Recepção").AsFloat(),
                                             !CodigoFabrica.empty());
}

std::vector<double> TF_RecepcaoProdutoDetalheRetornoEstoque::DivideCarga(double carga, int caixas,
                                                                         int decimais) {
  return TPesagemRetorno::DivideCarga(carga, caixas, decimais);
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::ExecutaPesagemProduto() {
  pesando_ = true;
  struct Fim {
    bool& f;
    ~Fim() { f = false; }
  } fim{pesando_};
  // 1
  if (edtDataValidade->isVisibleTo(this) && !forms::Trim(edtDataValidade->text().toStdString()).empty()) {
    forms::TDateTime abate = 0, validade = 0;
    if (!forms::TryStrToDate(edtDataAbate->text().toStdString(), abate))
      abate = std::floor(DataHoraServidor());
    forms::TryStrToDate(edtDataValidade->text().toStdString(), validade);
    if (validade < abate) {
      forms::MessageDlg("Operação Não Permitida! A Data Validade deve ser maior ou igual a Data Abate.",
                        forms::mtError, {forms::mbOK});
      if (forms::CanFocus(edtDataValidade)) SetActiveControl(edtDataValidade);
      return false;
    }
  }
  // 2-3: for this reception type the product list is the product itself.
  const std::string codigo = forms::Trim(edtProduto->text().toStdString());
  const db::Variant material = recepcao::ValorConsulta(
      "SELECT codigo_material FROM veska_ven.produto WHERE codigo_produto = :c", {{"c", codigo}});
  if (ProdutoInativoAlmoxarifado(material.AsFloat())) return false;
  // The box number is checked before the weighing is taken, so that a refusal keeps it pending.
  const std::string caixa = forms::Trim(edtNumeroCaixa->text().toStdString());
  if (caixa.empty()) {
    forms::Application::MessageBox("É necessário informar o número da caixa.\r\nProcesso abortado!",
                                   ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONERROR);
    forms::Abort();
  }
  // The load recorded is the net of the last stable frame, only within the range.
  const double carga = vPesoGravar;
  if (!TPesagemRetorno::NaFaixa(carga)) {
    // This load is consumed: the next weighing needs the scale to go down first.
    EstadoBalanca.Consumida();
    SetLedProduto(false);
    btnPesagem->setEnabled(false);
    ExibirMensagemExpedicao(
        "Peso fora da faixa permitida! O peso líquido deve ser maior que 1 Kg e menor que 300 Kg.", 22);
    return false;
  }
  // 4: the load is taken; until its box is saved it is a refused weighing's.
  EstadoBalanca.Consumida();
  SetLedProduto(false);
  btnPesagem->setEnabled(false);
  if (NumeroDoEdit(edtPesoBruto) <= 0) return false;
  // 5
  const db::Variant ean = TPesagemRetorno::EanDoProduto(codigo, Empresa());
  if (ean.IsNull() || ean.AsString().empty()) {
    ExibirMensagemExpedicao("Código EAN do produto " + codigo + " não cadastrado para a empresa " +
                                std::to_string(Empresa()) + "!" + kCR +
                                "Acesse o cadastro de Produtos e cadastre para continuar!",
                            19);
    forms::Abort();
  }
  // 7-8: the load is shared between the boxes of a hook rack.
  vPesoItem = carga;
  const bool gancheira = ckbGancheira->isChecked();
  const int caixas = gancheira ? std::max(1, SpinGancheira->value()) : 1;
  const bool comOsso = TPesagemRetorno::CarneComOsso(codigo);
  const TPesagemRetorno pesagem(
      carga, caixas, TPesagemRetorno::DecimaisDaDivisao(vArredondaPesoGancheira == 1, gancheira, comOsso));
  vPesosCaixas = pesagem.Pesos();
  // 9-10
  const std::string barras = ComporCodigoBarras(caixa, ean.AsString(), vPesosCaixas.front());
  edtPesoBruto->setText(QStringLiteral("0"));
  bool resultado = false;
  struct Limpa {
    TF_RecepcaoProdutoDetalheRetornoEstoque* w;
    ~Limpa() {
      w->vPesosCaixas.clear();
      w->MostraRetireCaixa();
    }
  } limpa{this};
  resultado = TrataCodigoBarras(barras);
  if (resultado) EstadoBalanca.Gravada();
  // 11
  if (edtProduto->isEnabled()) {
    AtivaPesagem();
  } else {
    for (QLineEdit* e : {edtProduto, edtPecas}) e->clear();
    for (QLabel* l : {txtProduto, lblGrupo, lblFamilia}) l->clear();
    if (forms::CanFocus(edtProduto)) SetActiveControl(edtProduto);
  }
  return resultado;
}

bool TF_RecepcaoProdutoDetalheRetornoEstoque::AtivaPortaBalanca(bool abrir) {
  if (!abrir || FormaEntradaIndice() != 1) return true;
  try {
    if (!ComPortBalanca.Connected()) ComPortBalanca.Open();
    ComPortBalanca.ClearBuffer(true, true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AtivaPesagem(bool orienta) {
  // The restart of the weighing also says where to look.
  if (!AtivaPortaBalanca(true))
    forms::Application::MessageBox(
        "Não foi possível abrir a porta de comunicação: " + ComPortBalanca.Port() +
            (orienta ? "\rVerifique as configurações dos parâmetros da Balança!" : ""),
        ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONWARNING);
  AtualizaStatusBalanca();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AtualizaStatusBalanca() {
  LedProduto->setToolTip(ComPortBalanca.Connected() && ComDataPacketBalanca.OnPacket && VigiaBalanca.Viva()
                             ? QStringLiteral("Balança Ativada.")
                             : QStringLiteral("Balança Desativada."));
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ReiniciaPesagem() {
  if (!vAtivo) return;
  SetLedProduto(false);
  btnPesagem->setEnabled(false);
  vCodigoPesagemAntigo = db::Variant(0.0);
  FormaEntrada();
  if (FormaEntradaIndice() == 0) {
    RetomaLeitor();
    MostrarCamposPesagem();
    FocaCodigoBarras();
  } else {
    SpinGancheira->setEnabled(ckbGancheira->isChecked());
    // The weighing starts again on the scale port opened anew: a port that no longer opens (an
    // adapter gone, a device renamed) is said at once, with where to look.
    FechaPorta(&ComPortLeitor);
    FechaPorta(&ComPortBalanca);
    edtPesoBruto->setReadOnly(true);
    edtPesoBruto->setText(QStringLiteral("0"));
    AtivaPesagem(/*orienta=*/true);
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::TocaSomOK() {
  if (forms::SoundFileExists("C:\\Work\\Ok.wav"))
    forms::PlaySound("C:\\Work\\Ok.wav");
  else
    forms::Beep();
}
