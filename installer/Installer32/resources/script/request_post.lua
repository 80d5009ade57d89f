-- The version request: one HTTPS POST of a JSON body, answered through a completion handler.

request_post = {
    HttpManager = nil,  -- Get_HttpManager (), started on first use
}
