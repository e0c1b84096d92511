-- Statements of kiv-admin's speed-of-service report, PostgreSQL form.
-- The period is read as column >= first day AND column < day after the last day, so the date
-- index serves it; "< '4' OR > '4'" is "<> '4'" in a form the status index serves. Orders of
-- products without a production sector (CDSETOR empty, or null) never reach a board:
-- "CDSETOR <> ''" leaves them out.
-- Every order statement gives the same columns, so one reader takes them all.

-- @adqRelatorioTemHistorico
-- both history tables: a database made before them has neither, and the report reads the board's
SELECT CASE WHEN TO_REGCLASS('pedidokivhist') IS NULL THEN 0 ELSE 1 END
     + CASE WHEN TO_REGCLASS('itpedidokivhist') IS NULL THEN 0 ELSE 1 END AS N

-- @adqRelatorioPedidos
-- The orders of the branch placed in the period, one row per line that was not cancelled.
SELECT P.NRPEDIDOKIV, P.DTPEDIDOKIV, P.IDSTATUSPEDKIV, P.QTTEMPOPEDKIV, P.QTMAXPEDKIV, P.DTULTATU,
       CAST(NULL AS TIMESTAMP) AS DTFINPEDKIV, I.CDPRODUTO, PR.NMPRODUTO, I.QTPRODPEKIV
  FROM PEDIDOKIV P
  LEFT JOIN ITPEDIDOKIV I ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV
                         AND (I.IDSITITPEDKIV IS NULL OR I.IDSITITPEDKIV <> 'C')
  LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO
 WHERE P.CDFILIAL = :P_CDFILIAL
   AND P.DTPEDIDOKIV >= :P_DTINICIO AND P.DTPEDIDOKIV < :P_DTFIM
   AND (:P_TCDSETOR = 'T' OR P.CDSETOR = :P_CDSETOR) AND P.CDSETOR <> ''
 ORDER BY P.NRPEDIDOKIV, I.NRITPEDIDOKIV

-- @adqRelatorioAbertosAntes
-- Orders placed before the period and still open when it began: the unfinished ones, and the
-- finished ones whose finish came after the period's first instant.
SELECT P.NRPEDIDOKIV, P.DTPEDIDOKIV, P.IDSTATUSPEDKIV, P.QTTEMPOPEDKIV, P.QTMAXPEDKIV, P.DTULTATU,
       CAST(NULL AS TIMESTAMP) AS DTFINPEDKIV, CAST(NULL AS VARCHAR) AS CDPRODUTO,
       CAST(NULL AS VARCHAR) AS NMPRODUTO, CAST(NULL AS NUMERIC) AS QTPRODPEKIV
  FROM PEDIDOKIV P
 WHERE P.CDFILIAL = :P_CDFILIAL
   AND (P.IDSTATUSPEDKIV < '4' OR P.IDSTATUSPEDKIV > '4')
   AND P.DTPEDIDOKIV < :P_DTINICIO
   AND (:P_TCDSETOR = 'T' OR P.CDSETOR = :P_CDSETOR) AND P.CDSETOR <> ''
UNION ALL
SELECT P.NRPEDIDOKIV, P.DTPEDIDOKIV, P.IDSTATUSPEDKIV, P.QTTEMPOPEDKIV, P.QTMAXPEDKIV, P.DTULTATU,
       NULL, NULL, NULL, NULL
  FROM PEDIDOKIV P
 WHERE P.IDSTATUSPEDKIV = '4' AND P.DTULTATU >= :P_DTINICIO
   AND P.CDFILIAL = :P_CDFILIAL
   AND P.DTPEDIDOKIV < :P_DTINICIO
   AND (:P_TCDSETOR = 'T' OR P.CDSETOR = :P_CDSETOR) AND P.CDSETOR <> ''

-- @adqRelatorioSemSetor
-- Orders of the period of products without a production sector, counted apart (every sector only).
SELECT COUNT(*) AS N
  FROM PEDIDOKIV P
 WHERE P.CDFILIAL = :P_CDFILIAL
   AND P.DTPEDIDOKIV >= :P_DTINICIO AND P.DTPEDIDOKIV < :P_DTFIM
   AND :P_TCDSETOR = 'T' AND (P.CDSETOR IS NULL OR P.CDSETOR = '')

-- @adqRelatorioHistorico
-- The orders of the period that "Finalizar Pedidos" moved to the history, one row per line
-- that was not cancelled, with when the bulk finish removed them.
SELECT H.NRPEDIDOKIV, H.DTPEDIDOKIV, H.IDSTATUSPEDKIV, H.QTTEMPOPEDKIV, H.QTMAXPEDKIV, H.DTULTATU,
       H.DTFINPEDKIV, I.CDPRODUTO, PR.NMPRODUTO, I.QTPRODPEKIV
  FROM PEDIDOKIVHIST H
  LEFT JOIN ITPEDIDOKIVHIST I ON I.CDFILIAL = H.CDFILIAL AND I.NRPEDIDOKIV = H.NRPEDIDOKIV
                             AND (I.IDSITITPEDKIV IS NULL OR I.IDSITITPEDKIV <> 'C')
  LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO
 WHERE H.CDFILIAL = :P_CDFILIAL
   AND H.DTPEDIDOKIV >= :P_DTINICIO AND H.DTPEDIDOKIV < :P_DTFIM
   AND (:P_TCDSETOR = 'T' OR H.CDSETOR = :P_CDSETOR) AND H.CDSETOR <> ''
 ORDER BY H.NRPEDIDOKIV, I.NRITPEDIDOKIV

-- @adqRelatorioHistoricoAbertosAntes
-- Those placed before the period and open when it began: removed by the bulk finish after its
-- first instant, and finished (if they were) after it too.
SELECT H.NRPEDIDOKIV, H.DTPEDIDOKIV, H.IDSTATUSPEDKIV, H.QTTEMPOPEDKIV, H.QTMAXPEDKIV, H.DTULTATU,
       H.DTFINPEDKIV, CAST(NULL AS VARCHAR) AS CDPRODUTO, CAST(NULL AS VARCHAR) AS NMPRODUTO,
       CAST(NULL AS NUMERIC) AS QTPRODPEKIV
  FROM PEDIDOKIVHIST H
 WHERE H.CDFILIAL = :P_CDFILIAL AND H.DTFINPEDKIV >= :P_DTINICIO
   AND H.DTPEDIDOKIV < :P_DTINICIO
   AND (H.IDSTATUSPEDKIV < '4' OR H.IDSTATUSPEDKIV > '4' OR H.DTULTATU >= :P_DTINICIO)
   AND (:P_TCDSETOR = 'T' OR H.CDSETOR = :P_CDSETOR) AND H.CDSETOR <> ''

-- @adqRelatorioHistoricoSemSetor
SELECT COUNT(*) AS N
  FROM PEDIDOKIVHIST H
 WHERE H.CDFILIAL = :P_CDFILIAL
   AND H.DTPEDIDOKIV >= :P_DTINICIO AND H.DTPEDIDOKIV < :P_DTFIM
   AND :P_TCDSETOR = 'T' AND (H.CDSETOR IS NULL OR H.CDSETOR = '')

-- @adqRelatorioHistoricoDesde
-- The first order the history of the branch holds: before it, what the bulk finish removed is gone.
SELECT MIN(H.DTPEDIDOKIV) AS DTPEDIDOKIV
  FROM PEDIDOKIVHIST H
 WHERE H.CDFILIAL = :P_CDFILIAL

-- @adqHistoricoApagaFaixa
-- the days of the first and the last order that kiv-admin historico --ate is about to remove,
-- read in its transaction
SELECT MIN(DTPEDIDOKIV) AS DE, MAX(DTPEDIDOKIV) AS ATE
  FROM PEDIDOKIVHIST
 WHERE DTPEDIDOKIV < :P_DTFIM AND (:P_TCDFILIAL = 'T' OR CDFILIAL = :P_CDFILIAL)

-- @acmHistoricoApagaItens
-- kiv-admin historico --ate: the lines of the orders placed before the day after DATA, of the
-- branch or of every branch
DELETE FROM ITPEDIDOKIVHIST
 WHERE (CDFILIAL, NRPEDIDOKIV) IN (SELECT H.CDFILIAL, H.NRPEDIDOKIV FROM PEDIDOKIVHIST H
                                    WHERE H.DTPEDIDOKIV < :P_DTFIM AND (:P_TCDFILIAL = 'T' OR H.CDFILIAL = :P_CDFILIAL))

-- @acmHistoricoApaga
-- and those orders; runs second, in the same transaction
DELETE FROM PEDIDOKIVHIST
 WHERE DTPEDIDOKIV < :P_DTFIM AND (:P_TCDFILIAL = 'T' OR CDFILIAL = :P_CDFILIAL)

-- @adqRelatorioTemEntregas
-- the table of the counter's deliveries: a database made before it has none
SELECT CASE WHEN TO_REGCLASS('entregakiv') IS NULL THEN 0 ELSE 1 END AS N

-- @adqRelatorioEntregas
-- customer orders of the branch that became ready in the period and were handed over at the
-- pickup counter: when each became ready and when it was delivered (every sector: a customer
-- order is the whole sale)
SELECT DTPRONTOPEDKIV AS "DTPRONTOPEDKIV", DTENTREGAKIV AS "DTENTREGAKIV"
  FROM ENTREGAKIV
 WHERE CDFILIAL = :P_CDFILIAL AND DTPRONTOPEDKIV >= :P_DTINICIO AND DTPRONTOPEDKIV < :P_DTFIM
