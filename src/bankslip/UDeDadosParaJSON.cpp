// The five mapping lists of the bank-slip web service, in their row order.
#include "bankslip/UDeDadosParaJSON.h"

TListaMapa* MapaCamposTitulo = nullptr;
TListaMapa* MapaCamposImpressao = nullptr;
TListaMapa* MapaCamposCedente = nullptr;
TListaMapa* MapaCamposConta = nullptr;
TListaMapa* MapaCamposConvenio = nullptr;

TListaMapa::~TListaMapa() {
  LiberarEntradas();
}

int TListaMapa::IndexOf(const std::string& chave) const {
  for (size_t i = 0; i < itens_.size(); ++i)
    if (itens_[i].first == chave) return static_cast<int>(i);
  return -1;
}

void TListaMapa::LiberarEntradas() noexcept {
  for (auto& item : itens_) {
    delete item.second;
    item.second = nullptr;
  }
}

namespace {

struct Linha {
  const char* coluna;  // "" for none
  const char* campo;
  TJSONTipoCampo tipo;
};

// Kept as the service's configuration holds them, odd entries included ("COMPLEMENTO_CEDENTE"
// for the payer's complement, the lower-case "titulocodprotesto").
const Linha kTitulo[] = {
    {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
    {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
    {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
    {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
    {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
    {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
    {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
    {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
    {"BAIRRO", "SacadoEnderecoBairro", tpString},
    {"CEP", "SacadoEnderecoCep", tpString},
    {"CIDADE", "SacadoEnderecoCidade", tpString},
    {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
    {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
    {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
    {"UF", "SacadoEnderecoUf", tpString},
    {"NOME_CLIENTE", "SacadoNome", tpString},
    {"SacadoTelefone", "SacadoTelefone", tpString},
    {"SacadoCelular", "SacadoCelular", tpString},
    {"DATA_EMISSAO", "TituloDataEmissao", tpString},
    {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
    {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
    {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
    {"VALOR", "TituloValor", tpMoney},
    {"ACEITE_COBRANCA", "TituloAceite", tpString},
    {"TituloDocEspecie", "TituloDocEspecie", tpString},
    {"", "TituloCodDesconto", tpString},
    {"DATA_DESCONTO", "TituloDataDesconto", tpString},
    {"DESCONTO", "TituloValorDescontoTaxa", tpString},
    {"", "TituloCodDesconto2", tpString},
    {"", "TituloDataDesconto2", tpString},
    {"", "TituloValorDescontoTaxa2", tpString},
    {"", "TituloCodigoJuros", tpString},
    {"", "TituloDataJuros", tpString},
    {"", "TituloValorJuros", tpString},
    {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
    {"TituloDataMulta", "TituloDataMulta", tpString},
    {"MULTA", "TituloValorMultaTaxa", tpString},
    {"CODIGO_PROTESTO", "titulocodprotesto", tpString},
    {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
    {"", "TituloCodBaixaDevolucao", tpString},
    {"", "TituloPrazoBaixa", tpString},
    {"", "TituloSacadorAvalista", tpString},
    {"", "TituloSacadorAvalistaEndereco", tpString},
    {"", "TituloSacadorAvalistaCidade", tpString},
    {"", "TituloSacadorAvalistaCEP", tpString},
    {"", "TituloSacadorAvalistaUF", tpString},
    {"", "TituloInscricaoSacadorAvalista", tpString},
    {"", "TituloEmissaoBoleto", tpString},
    {"", "TituloCategoria", tpString},
    {"", "TituloPostagemBoleto", tpString},
    {"", "TituloCodEmissaoBloqueto", tpString},
    {"", "TituloOutrosAcrescimos", tpString},
    {"", "TituloInformacoesAdicionais", tpString},
    {"", "TituloInstrucoes", tpString},
    {"", "TituloParcela", tpString},
    {"", "TituloVariacaoCarteira", tpString},
    {"", "TituloCodigoReferencia", tpString},
    {"", "TituloTipoCobranca", tpString},
    {"hibrido", "hibrido", tpBoolean},
};

const Linha kCedente[] = {
    {"", "CedenteRazaoSocial", tpString},
    {"", "CedenteNomeFantasia", tpString},
    {"", "CedenteCPFCNPJ", tpString},
    {"", "CedenteEnderecoLogradouro", tpString},
    {"", "CedenteEnderecoNumero", tpString},
    {"", "CedenteEnderecoComplemento", tpString},
    {"", "CedenteEnderecoBairro", tpString},
    {"", "CedenteEnderecoCEP", tpString},
    {"", "CedenteEnderecoCidadeIBGE", tpString},
    {"", "CedenteTelefone", tpString},
    {"", "CedenteEmail", tpString},
};

const Linha kConta[] = {
    {"", "ContaCodigoBanco", tpString},        {"", "ContaAgencia", tpString},
    {"", "ContaAgenciaDV", tpString},          {"", "ContaNumero", tpString},
    {"", "ContaNumeroDV", tpString},           {"", "ContaTipo", tpString},
    {"", "ContaCodigoBeneficiario", tpString}, {"", "ContaCodigoEmpresa", tpString},
    {"", "ContaValidacaoAtiva", tpBoolean},    {"", "ContaImpressaoAtualizada", tpBoolean},
};

const Linha kConvenio[] = {
    {"", "ConvenioNumero", tpString},
    {"", "ConvenioDescricao", tpString},
    {"", "ConvenioCarteira", tpString},
    {"", "ConvenioEspecie", tpString},
    {"", "ConvenioPadraoCNAB", tpString},
    {"", "ConvenioReiniciarDiariamente", tpBoolean},
    {"", "ConvenioNumeroRemessa", tpString},
    {"", "ConvenioUtilizaVan", tpBoolean},
    {"", "Conta", tpInteger},
    {"", "ConvenioDensidaDeRemessa", tpInteger},
    {"", "ConvenioApiId", tpString},
    {"", "ConvenioApiKey", tpString},
    {"", "ConvenioApiSecret", tpString},
    {"", "ConvenioEstacao", tpString},
    {"", "ConvenioNossoNumeroBanco", tpBoolean},
};

// Title and print rows are keyed by the dataset column; the other three by the service field
// with both names of the entry empty.
template <size_t N>
TListaMapa* Criar(const Linha (&linhas)[N], bool porColuna) {
  auto* lista = new TListaMapa;
  for (const Linha& l : linhas) {
    if (porColuna)
      lista->Add(l.coluna, new TDeDadosParaJSON(l.coluna, l.campo, l.tipo));
    else
      lista->Add(l.campo, new TDeDadosParaJSON("", "", l.tipo));
  }
  return lista;
}

void Liberar(TListaMapa*& lista) {
  TListaMapa* l = lista;
  if (!l) return;
  l->LiberarEntradas();
  lista = nullptr;
  delete l;
}

struct Unidade {
  Unidade() { InicializarMapasDeDadosParaJSON(); }
  ~Unidade() { FinalizarMapasDeDadosParaJSON(); }
} unidade;

}  // namespace

void InicializarMapasDeDadosParaJSON() {
  if (MapaCamposTitulo) return;
  MapaCamposTitulo = Criar(kTitulo, true);
  static const Linha kImpressao[] = {{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger}};
  MapaCamposImpressao = Criar(kImpressao, true);
  MapaCamposCedente = Criar(kCedente, false);
  MapaCamposConta = Criar(kConta, false);
  MapaCamposConvenio = Criar(kConvenio, false);
}

void FinalizarMapasDeDadosParaJSON() {
  Liberar(MapaCamposTitulo);
  Liberar(MapaCamposImpressao);
  Liberar(MapaCamposCedente);
  Liberar(MapaCamposConta);
  Liberar(MapaCamposConvenio);
}
