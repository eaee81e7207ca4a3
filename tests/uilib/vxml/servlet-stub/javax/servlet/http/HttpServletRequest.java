package javax.servlet.http;
public interface HttpServletRequest { String getParameter(String name); }
