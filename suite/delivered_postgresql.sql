-- Customer orders handed over at the counter of the pickup screen (kiv-painel /balcao). PostgreSQL: date-times as timestamp without time zone, local time.
-- The key is the customer order's: the staged orders' key without its sector (a tab line
-- without coupon keeps its whole key). DTPRONTOPEDKIV is the moment the order became ready, as
-- the boards stored it: one delivery per ready moment, and an order finished again after it was
-- brought back is shown again until it is handed over anew. CDCAIXA: the counter's register.

CREATE TABLE ENTREGAKIV (
    CDFILIAL         VARCHAR(10) NOT NULL,
    DSCHAVEPEDKIV    VARCHAR(60) NOT NULL,
    DTPRONTOPEDKIV   TIMESTAMP NOT NULL,
    DTENTREGAKIV     TIMESTAMP NOT NULL,
    CDCAIXA          VARCHAR(10),
    PRIMARY KEY (CDFILIAL, DSCHAVEPEDKIV, DTPRONTOPEDKIV)
);

CREATE INDEX XENTREGAKIV_PRONTO ON ENTREGAKIV (CDFILIAL, DTPRONTOPEDKIV);
CREATE INDEX XENTREGAKIV_DATA ON ENTREGAKIV (CDFILIAL, DTENTREGAKIV);

-- the pickup screens of the branch hear of a delivery at once, on the boards' channel (a
-- function of its own: the table may come to a store made before the boards' triggers)
CREATE OR REPLACE FUNCTION KIV_AVISA_ENTREGAS() RETURNS trigger LANGUAGE plpgsql AS
$$BEGIN PERFORM pg_notify('kiv_pedidos', CASE TG_OP WHEN 'DELETE' THEN OLD.CDFILIAL ELSE NEW.CDFILIAL END); RETURN NULL; END$$;
CREATE TRIGGER KIV_AVISO_ENTREGAKIV AFTER INSERT OR DELETE ON ENTREGAKIV
    FOR EACH ROW EXECUTE FUNCTION KIV_AVISA_ENTREGAS();
