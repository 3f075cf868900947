// The return-to-stock window shown and closed: its parameters, the station's scale and reader set
// up, the item list, and the layout of each entry mode.
#include "base/U_VESKA.h"
#include "forms/core/IniFile.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_EtiquetasDevidas.h"
#include "reception/U_Recepcao_Comum.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Regras_Caixa.h"

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormShow() {
  const int empresa = Empresa();
  const std::string estacao = NomeTerminal();
  // 1
  FirstTabField = Campo("Data Encerramento").IsNull() ? static_cast<QWidget*>(edtDataRecepcao)
                                                      : static_cast<QWidget*>(grdItens);
  TF_DetailGrid5::FormShow();
  // The title names the reception, as the product detail window's does.
  const db::TField& codigo = Campo("ID_RECEPCAO_PRODUTO");
  SetCaption(codigo.IsNull() ? "Detalhe Recepção Produto"
                             : "Detalhe Recepção Produto - " + codigo.AsString());
  // 2
  vNovoProduto = 0;
  vQuantidadePecaGancheira = 1;
  vUtilizaGancheira = false;
  vAtivo = true;
  vPesagemLiberada = false;
  pesando_ = false;
  // Whatever is on the scale now may be a box recorded before (this window shown again, the
  // station started again): the first weighing waits for the scale to settle empty.
  EstadoBalanca.EsperaVazia();
  lblRetireCaixa->setVisible(false);
  pnlPortaImpressora->setVisible(ckbImprimeEtiqueta->isChecked());
  cmbPortaImpressora->setCurrentIndex(0);
  // 3: the tare and rounding switches are sales parameters (VESKA_VEN.PARAMETROS), read from the
  // list's parameter query; the production parameters give the hook-rack label layout.
  Q_ParametrosProducao.Close();
  Q_ParametrosProducao.ParamByName("codigo_empresa").SetAsInteger(empresa);
  Q_ParametrosProducao.Open();
  vTaraRecepcao = ParametroLista("TARA_RECEPCAO").AsString();
  vArredondaPesoGancheira = ParametroLista("ARREDONDA_PESO_GANCHEIRA").AsFloat();
  // 4
  qryBalanca.Close();
  qryBalanca.ParamByName("codigo_empresa").SetAsInteger(empresa);
  qryBalanca.ParamByName("estacao").SetAsString(estacao);
  qryBalanca.Open();
  qryBalanca.First();
  vPermiteEnderecarCamara =
      !qryBalanca.IsEmpty() && qryBalanca.FieldByName("PERMITE_ENDERECAR_CAMARA").AsInteger() == 1;
  cmbBalanca->clear();
  for (qryBalanca.First(); !qryBalanca.Eof(); qryBalanca.Next())
    cmbBalanca->addItem(QString::fromStdString(qryBalanca.FieldByName("DESCRICAO_BALANCA").AsString()),
                        QVariant::fromValue(qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger()));
  qryBalanca.First();
  cmbBalanca->setCurrentIndex(cmbBalanca->count() > 0 ? 0 : -1);
  cmbBalanca->setEnabled(qryBalanca.RecordCount() > 1);
  // 5
  const int item = qryBalanca.IsEmpty()
                       ? 0
                       : static_cast<int>(qryBalanca.FieldByName("ID_PARAMETRO_BALANCA_ITEM").AsInteger());
  LocalizaParametrizacaoPeriferico(empresa, estacao, item, parametroPeriferico);
  // 6-9
  if (parametroPeriferico.TipoRotinaBalanca == "G") ConfiguraObjetoBalanca();
  ConfiguraLeitor();
  ConfiguraBalanca();
  // 10
  // 11
  txtSerie->setText(QString::fromStdString(Campo("SERIE_NOTA_SAIDA").AsString()));
  vDadosEntrada.clear();
  {
    const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
    rgFormaEntradaItens[forma == "B" ? 1 : 0]->setChecked(true);
  }
  FormaEntrada();
  AtualizaItensRecepcao();
  cbPaletizar->setChecked(false);
  cbPaletizarClick();
  // 12
  F_FramePaletizar1->PrepararFrame(empresa, ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat(),
                                   "R");
  // 13
  CodigoFabrica = recepcao::CodigoFabricaDaEmpresa(EmpresaAtual());
  // Labels the station still owes for this reception.
  recepcao::OfereceEtiquetasDevidas(*this);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormClose(forms::TCloseAction& Action) {
  vAtivo = false;
  TF_DetailGrid5::FormClose(Action);
  if (Action == forms::caNone) {
    vAtivo = true;
    return;
  }
  FechaPorta(&ComPortLeitor);
  FechaPorta(&ComPortBalanca);
  if (tmrVigiaBalanca_) tmrVigiaBalanca_->stop();
  VigiaBalanca.Perdida();
  recepcao::ReabreNaMesmaRecepcao(lista_.MainTable, "ID_RECEPCAO_PRODUTO");
  if (FormaEntradaIndice() == 1)
    for (QLineEdit* e : {edtNumeroCaixa, edtProduto, edtPecas}) e->clear();
  try {
    forms::TIniFile ini(".\\PORTIMPRESSORA.INI");
    ini.WriteString(Name(), "PORTIMPRESSORA", cmbPortaImpressora->currentText().toStdString());
  } catch (...) {
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfiguraObjetoBalanca() {
  TBalanca& b = *objBalanca;
  b.PosicaoCaracterEstabilizacao = static_cast<int16_t>(parametroPeriferico.PosicoesInicioEstab);
  b.CaracterPesoEstavel = parametroPeriferico.CaracterEstab;
  b.PosicaoInicioPeso = static_cast<int16_t>(parametroPeriferico.PosicoesInicioPeso);
  b.TamanhoPeso = static_cast<int16_t>(parametroPeriferico.TamanhoString);
  b.CasasDecimaisPeso = static_cast<int16_t>(parametroPeriferico.NumeroDecimais);
  b.UtilizaEstabilizacaoBalanca = static_cast<int16_t>(parametroPeriferico.UtilizaEstabilizacaoBalanca);
  b.QuantidadeVerificacoesPeso = static_cast<int16_t>(parametroPeriferico.QuantidadeVerificacaoPeso);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfiguraLeitor() {
  pnlTopoCodBar->setVisible(FormaEntradaIndice() == 0 && parametroPeriferico.TipoLeitor == "L");
  if (parametroPeriferico.TipoLeitor == "S")
    ConfiguraPortaLeitor(&ComPortLeitor, &ComDataPacketLeitor, parametroPeriferico);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::ConfiguraBalanca() {
  (void)ConfiguraPortaBalanca(&ComPortBalanca, parametroPeriferico);
  auto caracter = [](int c) { return c == 0 ? std::string() : std::string(1, static_cast<char>(c)); };
  ComDataPacketBalanca.StartString = caracter(parametroPeriferico.CaracterInicio);
  ComDataPacketBalanca.StopString = caracter(parametroPeriferico.CaracterFim);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::TrocaModeloBalanca() {
  const int item = cmbBalanca->currentIndex() < 0 ? 0 : cmbBalanca->currentData().toInt();
  LocalizaParametrizacaoPeriferico(Empresa(), NomeTerminal(), item, parametroPeriferico);
  if (parametroPeriferico.TipoRotinaBalanca == "G") ConfiguraObjetoBalanca();
  ConfiguraBalanca();
  FormaEntrada();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::cmbBalancaExit() {
  TrocaModeloBalanca();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::AtualizaItensRecepcao() {
  Q_ItemRecepcaoProduto.Close();
  Q_ItemRecepcaoProduto.ParamByName("id_recepcao_produto").SetValue(Campo("ID_RECEPCAO_PRODUTO").Value());
  Q_ItemRecepcaoProduto.Open();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::Q_ItemRecepcaoProdutoAfterScroll() {
  const bool semItens = !Q_ItemRecepcaoProduto.Active() || Q_ItemRecepcaoProduto.IsEmpty();
  for (QWidget* w : {static_cast<QWidget*>(edtDataRecepcao), static_cast<QWidget*>(edtEntidade),
                     static_cast<QWidget*>(edtNumeroDocumento)})
    forms::SetReadOnly(w, !semItens);
  btnEntidade->setEnabled(semItens);
  btnNumeroDocumento->setEnabled(semItens);
  if (vAtivo && lista_.MainTable.Active())
    F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
}

// ---------------------------------------------------------------------------------------------
// Entry modes.

void TF_RecepcaoProdutoDetalheRetornoEstoque::rgFormaEntradaPropertiesChange() {
  if (lista_.MainTable.Active() && vAtivo) {
    const std::string codigo = FormaEntradaIndice() == 1 ? "B" : "L";
    if (Campo("Forma Entrada").AsString() != codigo) {
      PoeEmEdicao();
      Campo("Forma Entrada").SetAsString(codigo);
    }
  }
  FormaEntrada();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormaEntrada() {
  if (!vAtivo) return;
  if (FormaEntradaIndice() == 0) {
    pnlTopoCodBar->setVisible(parametroPeriferico.TipoLeitor == "L");
    GroupBoxPesagem->setVisible(false);
    for (QCheckBox* c : {ckbPesoAutomatico, ckbGancheira}) {
      c->setChecked(false);
      c->setEnabled(false);
    }
    SpinGancheira->setEnabled(false);
    ckbImprimeEtiqueta->setChecked(false);
    pnlModeloBalanca->setVisible(false);
    pnlPortaImpressora->setVisible(cbPaletizar->isChecked());
  } else {
    pnlTopoCodBar->setVisible(false);
    GroupBoxPesagem->setVisible(true);
    pnlModeloBalanca->setVisible(true);
    ckbPesoAutomatico->setEnabled(true);
    ckbGancheira->setEnabled(true);
    SpinGancheira->setEnabled(ckbGancheira->isChecked());
    MostrarCamposPesagem();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::MostrarCamposPesagem() {
  vNovoProduto = 0;
  const std::tuple<QLabel*, QLineEdit*, const char*> campos[] = {
      {lblDataAbate, edtDataAbate, "UTILIZA_DATA_ABATE_RECEPCAO"},
      {lblDataValidade, edtDataValidade, "UTILIZA_DATA_VALIDADE_RECEPCAO"},
      {lblNumeroLote, edtNumeroLote, "UTILIZA_NUMERO_LOTE_RECEPCAO"},
  };
  for (const auto& [rotulo, e, parametro] : campos) {
    const bool visivel = ParametroListaInt(parametro) == 1;
    rotulo->setVisible(visivel);
    e->setVisible(visivel);
    if (!visivel) e->clear();
  }
  const bool semTara = vTaraRecepcao == "B";
  lblTara->setVisible(!semTara);
  edtTara->setVisible(!semTara);
  if (semTara) edtTara->clear();
  const bool compacto = !(edtDataAbate->isVisibleTo(this) && edtDataValidade->isVisibleTo(this)) &&
                        !edtNumeroLote->isVisibleTo(this);
  GroupBoxPesagem->setMaximumHeight(compacto ? 105 : QWIDGETSIZE_MAX);
}
